/*
 * Maps a numeric source or render type to the creator of the matching capturer or renderer, and
 * offers frame operations that hand their arguments to VideoFrameOps. The two create methods
 * report through their out parameter: the new object, or null after an error log when the type is
 * unknown. The frame operations return reference-counted buffers, and in the mirror pair the
 * status stays inside the method.
 */
#include "src/sdk/linux/linux_media_factory.h"

#include "rtc_base/logging.h"
#include "src/sdk/linux/media/media_creators.h"
#include "src/sdk/linux/media/video_frame_ops.h"

namespace zelvo {

void LinuxMediaFactory::CreateVideoCapture(
    rtc::scoped_refptr<VideoCaptureInterface>* capture,
    int source_type,
    const std::string& id) {
  switch (source_type) {
    case kCaptureCamera:
      *capture = CreateCameraCapture(id);
      return;
    case kCaptureScreenOrWindow:
      *capture = CreateScreenCapture(id);
      return;
    case kCapturePushedFrames:
      *capture = CreateCustomVideoCapture(id);
      return;
  }
  // Each known type has returned by now. An unknown one clears `*capture`, so an object the caller
  // held there before is released and can't pass for the result.
  RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory::CreateVideoCapture"
                    << " no capturer of type " << source_type << " for " << id;
  *capture = nullptr;
}

void LinuxMediaFactory::CreateRender(
    rtc::scoped_refptr<RenderInterface>* render,
    int render_type) {
  switch (render_type) {
    case kRenderGpu:
      *render = CreateGlRender();
      return;
    case kRenderCpu:
      *render = CreateXRender();
      return;
  }
  RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory::CreateRender"
                    << " no renderer of type " << render_type;
  *render = nullptr;
}

rtc::scoped_refptr<webrtc::I420BufferInterface> LinuxMediaFactory::CropFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source,
    int crop_x,
    int crop_y,
    int crop_width,
    int crop_height,
    int* ok) {
  return VideoFrameOps::CropFrame(source, crop_x, crop_y, crop_width,
                                  crop_height, ok);
}

rtc::scoped_refptr<webrtc::I420BufferInterface> LinuxMediaFactory::ScaleFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source,
    int width,
    int height,
    int* ok) {
  return VideoFrameOps::ScaleFrame(source, width, height, ok);
}

rtc::scoped_refptr<webrtc::I420BufferInterface> LinuxMediaFactory::MirrorFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source) {
  // The status is dropped, so a caller sees a failed mirroring only by getting `source` itself
  // back.
  int ok = 0;
  return VideoFrameOps::MirrorFrame(source, &ok);
}

rtc::scoped_refptr<webrtc::I420BufferInterface>
LinuxMediaFactory::MirrorRenderFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source) {
  int ok = 0;
  return VideoFrameOps::MirrorRenderFrame(source, &ok);
}

}  // namespace zelvo
