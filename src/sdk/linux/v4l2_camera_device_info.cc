/*
 * Lists the cameras that V4L2 offers and what each can deliver. The constructor scans udev once,
 * keeps the nodes that capture video and sorts them; a camera plugged in later appears only in a
 * new object. The device node path serves as the unique id: GetDeviceName hands it out, and the
 * capability calls open it again. Both of those go through CapabilitiesOf, which remembers the
 * result for one node, so counting and then reading the entries queries the driver once.
 */
#include "src/sdk/linux/v4l2_camera_device_info.h"

#include <errno.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace zelvo {
namespace {

// Repeats a call that a signal interrupted, so that an enumeration is not mistaken for finished.
int Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

// The card name of a device node that captures video, or "" for one that
// does not (metadata nodes, output devices).
std::string CaptureCardName(const char* node) {
  const int fd = open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A node that cannot be opened, for instance for lack of permission, counts as no camera.
  if (fd < 0)
    return std::string();
  v4l2_capability capability;
  memset(&capability, 0, sizeof(capability));
  std::string name;
  if (Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    // The capabilities field describes the whole device, device_caps just this node. A webcam's
    // metadata node may show video capture in the first but not in the second, so the second is
    // preferred when the driver fills it.
    const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                              ? capability.device_caps
                              : capability.capabilities;
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) != 0)
      name = reinterpret_cast<const char*>(capability.card);
  }
  close(fd);
  return name;
}

// Returns whole frames per second, or 0 when the driver lists no intervals for this format and
// size.
int32_t FastestFrameRate(int fd,
                         uint32_t format,
                         uint32_t width,
                         uint32_t height) {
  int32_t fastest = 0;
  v4l2_frmivalenum interval;
  memset(&interval, 0, sizeof(interval));
  interval.pixel_format = format;
  interval.width = width;
  interval.height = height;
  while (Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0) {
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE &&
        interval.discrete.numerator > 0) {
      // An interval is seconds per frame, so the rate is its inverse, rounded down: 1/30 gives 30,
      // and 1001/30000 gives 29.
      fastest = std::max<int32_t>(
          fastest, interval.discrete.denominator / interval.discrete.numerator);
    } else if (interval.stepwise.min.numerator > 0) {
      // A range is described by a single entry, and its shortest interval gives the highest rate,
      // so the loop ends here.
      fastest = std::max<int32_t>(fastest, interval.stepwise.min.denominator /
                                               interval.stepwise.min.numerator);
      break;
    }
    ++interval.index;
  }
  return fastest;
}

}  // namespace

V4l2CameraDeviceInfo::V4l2CameraDeviceInfo() {
  udev* context = udev_new();
  if (context == nullptr)
    return;
  udev_enumerate* enumerate = udev_enumerate_new(context);
  udev_enumerate_add_match_subsystem(enumerate, "video4linux");
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device =
        udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
    if (device == nullptr)
      continue;
    const char* node = udev_device_get_devnode(device);
    if (node != nullptr) {
      const std::string name = CaptureCardName(node);
      // The node string belongs to the udev device, so it is copied into the list before the
      // device is released below.
      if (!name.empty())
        devices_.push_back({node, name});
    }
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);
  udev_unref(context);
  // Shorter paths come first, which puts the numbers in order: /dev/video2 precedes /dev/video10,
  // where plain text order would reverse them.
  std::sort(
      devices_.begin(), devices_.end(), [](const Device& a, const Device& b) {
        return a.node.size() != b.node.size() ? a.node.size() < b.node.size()
                                              : a.node < b.node;
      });
}

V4l2CameraDeviceInfo::~V4l2CameraDeviceInfo() = default;

uint32_t V4l2CameraDeviceInfo::NumberOfDevices() {
  return static_cast<uint32_t>(devices_.size());
}

// Both buffers need room for kTextSize bytes; longer text is cut and still terminated.
int32_t V4l2CameraDeviceInfo::GetDeviceName(uint32_t number,
                                            char* name,
                                            char* unique_id) {
  if (number >= devices_.size())
    return -1;
  snprintf(name, kTextSize, "%s", devices_[number].name.c_str());
  snprintf(unique_id, kTextSize, "%s", devices_[number].node.c_str());
  return 0;
}

int32_t V4l2CameraDeviceInfo::NumberOfCapabilities(const char* unique_id) {
  return static_cast<int32_t>(CapabilitiesOf(unique_id).size());
}

int32_t V4l2CameraDeviceInfo::GetCapability(const char* unique_id,
                                            uint32_t number,
                                            ZVCameraCapability* capability) {
  // The reference points into the cache, so it holds only until another node is asked about; the
  // entry is copied out before that can happen.
  const std::vector<ZVCameraCapability>& capabilities =
      CapabilitiesOf(unique_id);
  if (number >= capabilities.size())
    return -1;
  *capability = capabilities[number];
  return 0;
}

// The result 0 marks a pixel format that is not offered; CapabilitiesOf leaves such formats out.
int32_t V4l2CameraDeviceInfo::VideoTypeOf(uint32_t pixel_format) {
  switch (pixel_format) {
    case V4L2_PIX_FMT_YUV420:
      return 1;
    case V4L2_PIX_FMT_RGB24:
      return 3;
    case V4L2_PIX_FMT_YUYV:
      return 9;
    case V4L2_PIX_FMT_UYVY:
      return 11;
    case V4L2_PIX_FMT_MJPEG:
      return 12;
    case V4L2_PIX_FMT_NV12:
      return 14;
    default:
      return 0;
  }
}

const std::vector<ZVCameraCapability>& V4l2CameraDeviceInfo::CapabilitiesOf(
    const char* node) {
  // A node that failed to open is remembered too, with an empty list, until a different node is
  // asked for.
  if (node != nullptr && cached_node_ == node)
    return cached_capabilities_;
  cached_node_ = node != nullptr ? node : "";
  cached_capabilities_.clear();
  const int fd = open(cached_node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return cached_capabilities_;
  v4l2_fmtdesc format;
  memset(&format, 0, sizeof(format));
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  while (Ioctl(fd, VIDIOC_ENUM_FMT, &format) == 0) {
    const int32_t video_type = VideoTypeOf(format.pixelformat);
    v4l2_frmsizeenum size;
    memset(&size, 0, sizeof(size));
    size.pixel_format = format.pixelformat;
    // The type is tested first, so an unsupported format costs no size queries. Sizes given as a
    // range end the loop at once and add nothing.
    while (video_type != 0 && Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0 &&
           size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      ZVCameraCapability capability;
      capability.width = static_cast<int32_t>(size.discrete.width);
      capability.height = static_cast<int32_t>(size.discrete.height);
      capability.max_fps = FastestFrameRate(
          fd, format.pixelformat, size.discrete.width, size.discrete.height);
      capability.video_type = video_type;
      // There is one entry per format and size: 640x480 in both YUYV and MJPEG gives two, each
      // with its own highest rate.
      cached_capabilities_.push_back(capability);
      ++size.index;
    }
    ++format.index;
  }
  close(fd);
  return cached_capabilities_;
}

std::unique_ptr<CameraDeviceInfo> CreateCameraDeviceInfo() {
  return std::make_unique<V4l2CameraDeviceInfo>();
}

}  // namespace zelvo
