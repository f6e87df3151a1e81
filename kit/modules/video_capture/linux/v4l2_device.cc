/*
 * Implements the device interface over a real V4L2 node by passing each call to the matching
 * system call on one file descriptor, which the object owns and closes.
 */
#include "modules/video_capture/linux/v4l2_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace webrtc {

namespace {

class V4l2DeviceNode : public V4l2Device {
 public:
  explicit V4l2DeviceNode(int fd) : fd_(fd) {}
  ~V4l2DeviceNode() override { close(fd_); }

  int Ioctl(unsigned long request, void* argument) override {
    int result;
    // A signal may interrupt the ioctl before it is done; repeating it keeps EINTR from callers.
    do {
      result = ioctl(fd_, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
  }
  void* Map(size_t length, off_t offset) override {
    // The mapping must be shared for the driver's frames to show up in it.
    return mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                offset);
  }
  int Unmap(void* address, size_t length) override {
    return munmap(address, length);
  }
  int WaitForFrame(int timeout_ms) override {
    pollfd descriptor = {fd_, POLLIN, 0};
    const int result = poll(&descriptor, 1, timeout_ms);
    // poll counts error and hang-up as ready, so they are turned into a failure here.
    if (result > 0 && (descriptor.revents & (POLLERR | POLLHUP)))
      return -1;
    return result;
  }

 private:
  const int fd_;
};

}  // namespace

std::unique_ptr<V4l2Device> OpenV4l2DeviceNode(const std::string& path) {
  // Non-blocking mode makes a dequeue with no filled buffer fail with EAGAIN instead of stalling
  // the capture thread.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  return std::make_unique<V4l2DeviceNode>(fd);
}

}  // namespace webrtc
