#include "modules/desktop_capture/linux/x_image_reader.h"

#include <X11/Xutil.h>

#include "modules/desktop_capture/linux/x_error_trap.h"
#include "rtc_base/logging.h"

namespace webrtc {

namespace {

// The colour masks come from the visual: images read from a pixmap have
// none of their own.
bool IsBgrxImage(const XImage* image, const Visual* visual) {
  return image->bits_per_pixel == 32 && visual->red_mask == 0xff0000 &&
         visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
         image->byte_order == LSBFirst;
}

std::unique_ptr<DesktopFrame> FrameOf(const XImage* image,
                                      const Visual* visual) {
  if (!IsBgrxImage(image, visual)) {
    RTC_LOG(LS_WARNING) << "XImageReader: unsupported pixel layout, depth "
                        << image->depth;
    return nullptr;
  }
  auto frame = std::make_unique<DesktopFrame>(image->width, image->height);
  frame->CopyPixelsFrom(reinterpret_cast<const uint8_t*>(image->data),
                        image->bytes_per_line);
  return frame;
}

}  // namespace

XImageReader::XImageReader(Display* display, bool use_shared_memory)
    : display_(display), use_shared_memory_(use_shared_memory) {}

XImageReader::~XImageReader() = default;

XImage* XImageReader::SharedImage(Visual* visual,
                                  int depth,
                                  int width,
                                  int height) {
  if (shared_ && shared_->image()->width == width &&
      shared_->image()->height == height && shared_->visual() == visual &&
      shared_->depth() == depth) {
    return shared_->image();
  }
  shared_ = XShmImage::Create(display_, visual, depth, width, height,
                              /*allow_plain=*/false);
  if (!shared_) {
    RTC_LOG(LS_INFO) << "XImageReader: no shared memory with the X server";
    use_shared_memory_ = false;
    return nullptr;
  }
  return shared_->image();
}

std::unique_ptr<DesktopFrame> XImageReader::Read(Drawable drawable,
                                                 Visual* visual,
                                                 int depth,
                                                 int x,
                                                 int y,
                                                 int width,
                                                 int height) {
  if (width <= 0 || height <= 0)
    return nullptr;
  XErrorTrap trap(display_);
  XImage* shared =
      use_shared_memory_ ? SharedImage(visual, depth, width, height) : nullptr;
  if (shared) {
    const bool read = XShmGetImage(display_, drawable, shared, x, y, AllPlanes);
    if (trap.SyncAndTakeError() != 0 || !read)
      return nullptr;
    return FrameOf(shared, visual);
  }
  XImage* image =
      XGetImage(display_, drawable, x, y, width, height, AllPlanes, ZPixmap);
  if (trap.SyncAndTakeError() != 0 || !image)
    return nullptr;
  std::unique_ptr<DesktopFrame> frame = FrameOf(image, visual);
  XDestroyImage(image);
  return frame;
}

}  // namespace webrtc
