/*
 * Creates the concrete capturers and renderers and returns them as their interfaces, so callers
 * need none of the concrete headers. RefCountedObject adds the reference count, and the returned
 * scoped_refptr holds the first reference.
 */
#include "src/sdk/linux/media/media_creators.h"

#include "rtc_base/ref_counted_object.h"
#include "src/sdk/linux/media/camera_capture.h"
#include "src/sdk/linux/media/custom_video_capture.h"
#include "src/sdk/linux/media/glx_render.h"
#include "src/sdk/linux/media/screen_capture.h"
#include "src/sdk/linux/media/ximage_render.h"

namespace zelvo {

rtc::scoped_refptr<VideoCaptureInterface> CreateCameraCapture(
    const std::string& id) {
  return new rtc::RefCountedObject<CameraCapture>(id);
}

rtc::scoped_refptr<VideoCaptureInterface> CreateScreenCapture(
    const std::string& id) {
  // Dropping the last reference runs ~ScreenCapture, which joins the work thread and so may wait
  // for a capture in progress.
  return new rtc::RefCountedObject<ScreenCapture>(id);
}

rtc::scoped_refptr<VideoCaptureInterface> CreateCustomVideoCapture(
    const std::string& id) {
  return new rtc::RefCountedObject<CustomVideoCapture>(id);
}

rtc::scoped_refptr<RenderInterface> CreateGlRender() {
  return new rtc::RefCountedObject<GlxRender>();
}

rtc::scoped_refptr<RenderInterface> CreateXRender() {
  return new rtc::RefCountedObject<XImageRender>();
}

}  // namespace zelvo
