#ifndef MODULES_VIDEO_CAPTURE_LINUX_V4L2_DEVICE_H_
#define MODULES_VIDEO_CAPTURE_LINUX_V4L2_DEVICE_H_

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace webrtc {

// The calls the V4L2 capture code makes on a camera, so that the same code
// runs over a device node and over a device that tests provide. Results
// follow the system calls: -1 with the error in errno.
class V4l2Device {
 public:
  virtual ~V4l2Device() = default;
  virtual int Ioctl(unsigned long request, void* argument) = 0;
  // MAP_FAILED on failure.
  virtual void* Map(size_t length, off_t offset) = 0;
  virtual int Unmap(void* address, size_t length) = 0;
  // 1 when a buffer can be dequeued, 0 after `timeout_ms`, -1 on error.
  virtual int WaitForFrame(int timeout_ms) = 0;
};

// The device node itself ("/dev/videoN"), opened non-blocking.
std::unique_ptr<V4l2Device> OpenV4l2DeviceNode(const std::string& path);

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_LINUX_V4L2_DEVICE_H_
