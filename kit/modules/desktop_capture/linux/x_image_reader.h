#ifndef MODULES_DESKTOP_CAPTURE_LINUX_X_IMAGE_READER_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_X_IMAGE_READER_H_

#include <X11/Xlib.h>

#include <memory>

#include "modules/desktop_capture/desktop_frame.h"
#include "modules/desktop_capture/linux/x_shm_image.h"

namespace webrtc {

// Reads rectangles of a window or pixmap into desktop frames: through a
// shared-memory image reused while the size stays, or with XGetImage when
// the server cannot share memory with us. Only 24- and 32-bit TrueColor
// pictures in B, G, R byte order are read. Used on the capturer's thread.
class XImageReader {
 public:
  XImageReader(Display* display, bool use_shared_memory);
  XImageReader(const XImageReader&) = delete;
  XImageReader& operator=(const XImageReader&) = delete;
  ~XImageReader();

  // Null when the drawable is gone or its pixels cannot be read; the X error
  // is trapped.
  std::unique_ptr<DesktopFrame> Read(Drawable drawable,
                                     Visual* visual,
                                     int depth,
                                     int x,
                                     int y,
                                     int width,
                                     int height);

 private:
  XImage* SharedImage(Visual* visual, int depth, int width, int height);

  Display* const display_;
  bool use_shared_memory_;
  std::unique_ptr<XShmImage> shared_;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_X_IMAGE_READER_H_
