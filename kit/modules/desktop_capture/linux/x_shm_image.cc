#include "modules/desktop_capture/linux/x_shm_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include "modules/desktop_capture/linux/x_error_trap.h"

namespace webrtc {

std::unique_ptr<XShmImage> XShmImage::Create(Display* display,
                                             Visual* visual,
                                             int depth,
                                             int width,
                                             int height,
                                             bool allow_plain) {
  if (width <= 0 || height <= 0)
    return nullptr;
  std::unique_ptr<XShmImage> image(new XShmImage(display, visual, depth));
  if (XShmQueryExtension(display) && image->CreateShared(width, height))
    return image;
  if (allow_plain && image->CreatePlain(width, height))
    return image;
  return nullptr;
}

XShmImage::XShmImage(Display* display, Visual* visual, int depth)
    : display_(display), visual_(visual), depth_(depth) {}

XShmImage::~XShmImage() {
  if (!image_)
    return;
  if (shared_) {
    XShmDetach(display_, &shm_info_);
    XSync(display_, False);
    shmdt(shm_info_.shmaddr);
    image_->data = nullptr;
  }
  // Frees plain pixels with free().
  XDestroyImage(image_);
}

bool XShmImage::CreateShared(int width, int height) {
  image_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr,
                           &shm_info_, width, height);
  if (!image_)
    return false;
  shm_info_.shmid =
      shmget(IPC_PRIVATE, image_->bytes_per_line * height, IPC_CREAT | 0600);
  void* address = shm_info_.shmid < 0 ? reinterpret_cast<void*>(-1)
                                      : shmat(shm_info_.shmid, nullptr, 0);
  bool attached = false;
  if (address != reinterpret_cast<void*>(-1)) {
    shm_info_.shmaddr = static_cast<char*>(address);
    shm_info_.readOnly = False;
    image_->data = shm_info_.shmaddr;
    XErrorTrap trap(display_);
    attached = XShmAttach(display_, &shm_info_) && trap.SyncAndTakeError() == 0;
  }
  // Removed once both sides have detached.
  if (shm_info_.shmid >= 0)
    shmctl(shm_info_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (address != reinterpret_cast<void*>(-1))
      shmdt(address);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    shm_info_ = {};
    return false;
  }
  shared_ = true;
  return true;
}

bool XShmImage::CreatePlain(int width, int height) {
  char* pixels = static_cast<char*>(std::malloc(
      static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
  if (!pixels)
    return false;
  image_ = XCreateImage(display_, visual_, depth_, ZPixmap, 0, pixels, width,
                        height, 32, width * 4);
  if (!image_) {
    std::free(pixels);
    return false;
  }
  return true;
}

}  // namespace webrtc
