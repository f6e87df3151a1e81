#ifndef SRC_SDK_LINUX_LINUX_MEDIA_FACTORY_H_
#define SRC_SDK_LINUX_LINUX_MEDIA_FACTORY_H_

#include <string>

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {

// The Linux media factory, with the frame operations that its capturers
// and renderers share (those of VideoFrameOps). Holds no state.
class LinuxMediaFactory : public MediaFactoryInterface {
 public:
  void CreateVideoCapture(rtc::scoped_refptr<VideoCaptureInterface>* capture,
                          int source_type,
                          const std::string& id) override;
  void CreateRender(rtc::scoped_refptr<RenderInterface>* render,
                    int render_type) override;

  // The region as a new buffer (ok 1), or `source` itself (ok 0) for a
  // region VideoFrameOps::CropFits refuses.
  static rtc::scoped_refptr<webrtc::I420BufferInterface> CropFrame(
      const rtc::scoped_refptr<webrtc::I420BufferInterface>& source,
      int crop_x,
      int crop_y,
      int crop_width,
      int crop_height,
      int* ok);
  // Bilinear scaling to a new buffer (ok 1), or `source` itself (ok 0).
  static rtc::scoped_refptr<webrtc::I420BufferInterface> ScaleFrame(
      const rtc::scoped_refptr<webrtc::I420BufferInterface>& source,
      int width,
      int height,
      int* ok);
  // Left-right mirrored, or `source` itself when mirroring fails.
  static rtc::scoped_refptr<webrtc::I420BufferInterface> MirrorFrame(
      const rtc::scoped_refptr<webrtc::I420BufferInterface>& source);
  // Left-right mirrored, always a new buffer.
  static rtc::scoped_refptr<webrtc::I420BufferInterface> MirrorRenderFrame(
      const rtc::scoped_refptr<webrtc::I420BufferInterface>& source);
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_LINUX_MEDIA_FACTORY_H_
