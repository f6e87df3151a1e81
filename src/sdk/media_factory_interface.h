#ifndef SRC_SDK_MEDIA_FACTORY_INTERFACE_H_
#define SRC_SDK_MEDIA_FACTORY_INTERFACE_H_

#include <string>

#include "api/scoped_refptr.h"
#include "src/common/render_interface.h"
#include "src/common/video_capture_interface.h"

namespace zelvo {

// How the platform-independent code obtains capturers and renderers.
class MediaFactoryInterface {
 public:
  enum CaptureSourceType {
    kCaptureCamera = 0,
    kCaptureScreenOrWindow = 1,
    kCapturePushedFrames = 2,
  };
  // The GPU renderer and the CPU renderer.
  enum RenderType {
    kRenderGpu = 1,
    kRenderCpu = 2,
  };

  // `id` is the track's local id, carried by every frame of the capturer.
  // Sets `capture` to null for a type the platform cannot make.
  virtual void CreateVideoCapture(
      rtc::scoped_refptr<VideoCaptureInterface>* capture,
      int source_type,
      const std::string& id) = 0;
  // Sets `render` to null for a type the platform cannot make.
  virtual void CreateRender(rtc::scoped_refptr<RenderInterface>* render,
                            int render_type) = 0;
  virtual ~MediaFactoryInterface() = default;
};

}  // namespace zelvo

#endif  // SRC_SDK_MEDIA_FACTORY_INTERFACE_H_
