#ifndef SRC_SDK_LINUX_MEDIA_XIMAGE_RENDER_H_
#define SRC_SDK_LINUX_MEDIA_XIMAGE_RENDER_H_

#include <X11/Xlib.h>

#include <memory>

#include "modules/desktop_capture/linux/x_shm_image.h"
#include "src/sdk/linux/media/x11_window_render.h"

namespace zelvo {

// The CPU renderer: converts and scales each turned frame in one libyuv pass
// into a 32-bit image of the target size and puts it into the window, centred,
// with black borders; through shared memory (MIT-SHM) when the X server
// offers it on this machine, else with XPutImage. The image is remade only
// when the target size or the window changes.
class XImageRender : public X11WindowRender {
 public:
  XImageRender();
  ~XImageRender() override;

 protected:
  bool Prepare(Window window,
               const XWindowAttributes& attributes,
               const RenderLayout& layout) override;
  void Draw(const VideoFrameOps::Buffer& frame,
            const XWindowAttributes& attributes,
            const RenderLayout& layout) override;
  void Release() override;

 private:
  void FillBorders(const XWindowAttributes& attributes,
                   const RenderLayout& layout);

  Window window_ = 0;
  GC gc_ = nullptr;
  std::unique_ptr<webrtc::XShmImage> image_;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_XIMAGE_RENDER_H_
