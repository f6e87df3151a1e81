#ifndef SRC_SDK_LINUX_MEDIA_MEDIA_CREATORS_H_
#define SRC_SDK_LINUX_MEDIA_MEDIA_CREATORS_H_

#include <string>

#include "api/scoped_refptr.h"
#include "src/common/render_interface.h"
#include "src/common/video_capture_interface.h"

namespace zelvo {

// The Linux capturers and renderers that the media factory makes, by kind.
rtc::scoped_refptr<VideoCaptureInterface> CreateCameraCapture(
    const std::string& id);
rtc::scoped_refptr<VideoCaptureInterface> CreateScreenCapture(
    const std::string& id);
rtc::scoped_refptr<VideoCaptureInterface> CreateCustomVideoCapture(
    const std::string& id);
// The OpenGL renderer, in the place of render type 1.
rtc::scoped_refptr<RenderInterface> CreateGlRender();
// The X11 image renderer, in the place of render type 2.
rtc::scoped_refptr<RenderInterface> CreateXRender();

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_MEDIA_CREATORS_H_
