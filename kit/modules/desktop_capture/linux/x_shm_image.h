#ifndef MODULES_DESKTOP_CAPTURE_LINUX_X_SHM_IMAGE_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_X_SHM_IMAGE_H_

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>

namespace webrtc {

// A ZPixmap image of a fixed size whose pixels live in memory shared with
// the X server (MIT-SHM), for XShmGetImage and XShmPutImage without copying
// through the connection; or, with `allow_plain` when the server cannot
// share memory with us (it runs on another machine), in ordinary memory for
// XGetImage/XPutImage. Used on one thread with its display.
class XShmImage {
 public:
  // Null when no image could be made.
  static std::unique_ptr<XShmImage> Create(Display* display,
                                           Visual* visual,
                                           int depth,
                                           int width,
                                           int height,
                                           bool allow_plain);
  XShmImage(const XShmImage&) = delete;
  XShmImage& operator=(const XShmImage&) = delete;
  ~XShmImage();

  XImage* image() const { return image_; }
  bool shared() const { return shared_; }
  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }

 private:
  XShmImage(Display* display, Visual* visual, int depth);
  bool CreateShared(int width, int height);
  bool CreatePlain(int width, int height);

  Display* const display_;
  Visual* const visual_;
  const int depth_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_info_ = {};
  bool shared_ = false;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_X_SHM_IMAGE_H_
