#ifndef SRC_SDK_LINUX_MEDIA_X11_WINDOW_RENDER_H_
#define SRC_SDK_LINUX_MEDIA_X11_WINDOW_RENDER_H_

#include <X11/Xlib.h>

#include <mutex>

#include "src/common/render_interface.h"
#include "src/sdk/linux/media/render_layout.h"
#include "src/sdk/linux/media/video_frame_ops.h"

namespace zelvo {

// What the X11 renderers share: a display connection of their own, the turn
// and mirror of each frame by the setting, the check that the window still
// exists, and the layout of the picture in its client area. A window that
// its application destroys only makes frames be dropped; X errors on the
// renderer's connection are trapped. Frames arrive on the thread that
// delivers them; drawing is serialised by the renderer's mutex.
class X11WindowRender : public RenderInterface {
 public:
  bool AdaptFrame(const std::string& id,
                  int width,
                  int height,
                  int64_t time_us,
                  int* adapted_width,
                  int* adapted_height,
                  int* crop_width,
                  int* crop_height,
                  int* crop_x,
                  int* crop_y) override;
  void OnVideoFrame(const std::string& id,
                    const webrtc::VideoFrame& frame) override;

 protected:
  X11WindowRender();
  ~X11WindowRender() override;

  // Called with the mutex held when the window, its visual or the target size
  // changed since the last picture; false when nothing can be drawn into it.
  virtual bool Prepare(Window window,
                       const XWindowAttributes& attributes,
                       const RenderLayout& layout) = 0;
  // Draws the turned frame with `layout` into the prepared window.
  virtual void Draw(const VideoFrameOps::Buffer& frame,
                    const XWindowAttributes& attributes,
                    const RenderLayout& layout) = 0;
  // Lets go of what belongs to the prepared window; called with the mutex
  // held, also from the destructor of the concrete renderer.
  virtual void Release() = 0;

  Display* display() const { return display_; }

  std::mutex mutex_;

 private:
  Display* display_ = nullptr;
  // The window, visual and client size the renderer last prepared for.
  Window prepared_window_ = 0;
  VisualID prepared_visual_ = 0;
  int prepared_width_ = 0;
  int prepared_height_ = 0;
  bool attempted_ = false;  // a preparation was tried for the above
  bool prepared_ = false;   // and succeeded
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_X11_WINDOW_RENDER_H_
