#ifndef SRC_SDK_LINUX_MEDIA_XIMAGE_RENDER_H_
#define SRC_SDK_LINUX_MEDIA_XIMAGE_RENDER_H_

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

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
  bool CreateSharedImage(const XWindowAttributes& attributes,
                         int width,
                         int height);
  bool CreatePlainImage(const XWindowAttributes& attributes,
                        int width,
                        int height);
  void FillBorders(const XWindowAttributes& attributes,
                   const RenderLayout& layout);

  Window window_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_info_ = {};
  bool shared_ = false;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_XIMAGE_RENDER_H_
