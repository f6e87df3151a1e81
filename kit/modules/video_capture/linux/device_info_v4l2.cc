/*
 * Lists V4L2 cameras and what they can deliver, working only through the injected lister and
 * opener. Each public query enumerates afresh: nodes are opened, checked by IsCaptureDevice and
 * released again, with no cached result. Device and capability numbers are therefore plain
 * positions in the list of that moment, and may shift between calls when a camera is plugged in or
 * removed.
 */
#include "modules/video_capture/linux/device_info_v4l2.h"

#include <linux/videodev2.h>
#include <unistd.h>

#include <cstring>

#include "modules/video_capture/linux/video_capture_v4l2.h"

namespace webrtc {

namespace {

// A null target means the caller does not want this text and counts as success. Text is never cut:
// "cam" needs 4 bytes with its terminator, and a shorter buffer fails.
bool CopyText(const std::string& text, char* target, uint32_t length) {
  if (!target)
    return true;
  if (text.size() + 1 > length)
    return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

// The highest frame rate of a size, 0 when the device does not say.
int32_t FastestRate(V4l2Device* device,
                    uint32_t format,
                    uint32_t width,
                    uint32_t height) {
  int32_t fastest = 0;
  for (uint32_t index = 0;; ++index) {
    v4l2_frmivalenum interval = {};
    interval.index = index;
    interval.pixel_format = format;
    interval.width = width;
    interval.height = height;
    // The driver ends the enumeration by failing the call for an index past the last entry.
    if (device->Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
      break;
    // Intervals are seconds per frame, so the shortest period of a range is its highest rate.
    const v4l2_fract& period = interval.type == V4L2_FRMIVAL_TYPE_DISCRETE
                                   ? interval.discrete
                                   : interval.stepwise.min;
    // The division drops the fraction: 1/30 gives 30, and 1001/30000 gives 29. A zero numerator is
    // skipped, as it would divide by zero.
    if (period.numerator > 0)
      fastest =
          std::max<int32_t>(fastest, period.denominator / period.numerator);
    // A continuous or stepwise range is described by a single entry.
    if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
      break;
  }
  return fastest;
}

}  // namespace

std::vector<std::string> DeviceInfoV4L2::ListDeviceNodes() {
  std::vector<std::string> nodes;
  for (int n = 0; n < 64; ++n) {
    const std::string path = "/dev/video" + std::to_string(n);
    // Tests existence only; whether a node opens and captures is found out in Cameras.
    if (access(path.c_str(), F_OK) == 0)
      nodes.push_back(path);
  }
  return nodes;
}

DeviceInfoV4L2::DeviceInfoV4L2()
    : DeviceInfoV4L2(&ListDeviceNodes, [](const std::string& id) {
        return OpenV4l2DeviceNode(id);
      }) {}

DeviceInfoV4L2::DeviceInfoV4L2(DeviceLister lister, DeviceOpener opener)
    : lister_(std::move(lister)), opener_(std::move(opener)) {}

DeviceInfoV4L2::~DeviceInfoV4L2() = default;

// Asks the driver what the node can do. `card` and `bus` may be null, and are written only when
// the answer is true.
bool DeviceInfoV4L2::IsCaptureDevice(V4l2Device* device,
                                     std::string* card,
                                     std::string* bus) {
  v4l2_capability capability = {};
  if (device->Ioctl(VIDIOC_QUERYCAP, &capability) != 0)
    return false;
  // With V4L2_CAP_DEVICE_CAPS set, `capabilities` covers the whole physical device and
  // `device_caps` just this node. Reading the former would let a camera's metadata node pass as a
  // capture node.
  const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                            ? capability.device_caps
                            : capability.capabilities;
  // Streaming is required because the capture code works with memory-mapped driver buffers.
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
    return false;
  if (card) {
    // The length is bounded by the array, so a field that fills it without a terminator is not
    // read past its end.
    card->assign(reinterpret_cast<const char*>(capability.card),
                 strnlen(reinterpret_cast<const char*>(capability.card),
                         sizeof(capability.card)));
  }
  if (bus) {
    bus->assign(reinterpret_cast<const char*>(capability.bus_info),
                strnlen(reinterpret_cast<const char*>(capability.bus_info),
                        sizeof(capability.bus_info)));
  }
  return true;
}

// Keeps the lister's order, which gives devices their numbers. Nodes that do not open or do not
// capture are left out without an error.
std::vector<DeviceInfoV4L2::Camera> DeviceInfoV4L2::Cameras() {
  std::vector<Camera> cameras;
  for (const std::string& id : lister_()) {
    std::unique_ptr<V4l2Device> device = opener_(id);
    Camera camera;
    camera.id = id;
    if (device && IsCaptureDevice(device.get(), &camera.card, &camera.bus))
      cameras.push_back(camera);
  }
  return cameras;
}

uint32_t DeviceInfoV4L2::NumberOfDevices() {
  return static_cast<uint32_t>(Cameras().size());
}

// Fails for a number past the end or a buffer that is too small. Texts are copied in turn, so on
// failure the earlier buffers may already be filled.
int32_t DeviceInfoV4L2::GetDeviceName(uint32_t number,
                                      char* name,
                                      uint32_t name_length,
                                      char* unique_id,
                                      uint32_t unique_id_length,
                                      char* product_id,
                                      uint32_t product_id_length) {
  const std::vector<Camera> cameras = Cameras();
  if (number >= cameras.size())
    return -1;
  const Camera& camera = cameras[number];
  if (!CopyText(camera.card, name, name_length) ||
      !CopyText(camera.id, unique_id, unique_id_length) ||
      !CopyText(camera.bus, product_id, product_id_length)) {
    return -1;
  }
  return 0;
}

// Collects one entry per convertible pixel format and size, in the driver's order. An empty list
// can mean a null id, a device that does not open, one that does not capture, or no usable format.
std::vector<VideoCaptureCapability> DeviceInfoV4L2::Capabilities(
    const char* unique_id) {
  std::vector<VideoCaptureCapability> capabilities;
  if (!unique_id)
    return capabilities;
  std::unique_ptr<V4l2Device> device = opener_(unique_id);
  if (!device || !IsCaptureDevice(device.get(), nullptr, nullptr))
    return capabilities;
  for (uint32_t format_index = 0;; ++format_index) {
    v4l2_fmtdesc description = {};
    description.index = format_index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (device->Ioctl(VIDIOC_ENUM_FMT, &description) != 0)
      break;
    const VideoType type =
        VideoCaptureModuleV4L2::VideoTypeOf(description.pixelformat);
    // Formats the capture module cannot convert are not offered to callers.
    if (type == VideoType::kUnknown)
      continue;
    for (uint32_t size_index = 0;; ++size_index) {
      v4l2_frmsizeenum size = {};
      size.index = size_index;
      size.pixel_format = description.pixelformat;
      if (device->Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
        break;
      VideoCaptureCapability capability;
      // Of a range of sizes, the largest stands for it.
      capability.width = size.type == V4L2_FRMSIZE_TYPE_DISCRETE
                             ? size.discrete.width
                             : size.stepwise.max_width;
      capability.height = size.type == V4L2_FRMSIZE_TYPE_DISCRETE
                              ? size.discrete.height
                              : size.stepwise.max_height;
      capability.maxFPS = FastestRate(device.get(), description.pixelformat,
                                      capability.width, capability.height);
      capability.videoType = type;
      capabilities.push_back(capability);
      // A range is one entry, so 32x32 up to 1920x1080 becomes the single capability 1920x1080.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
        break;
    }
  }
  return capabilities;
}

int32_t DeviceInfoV4L2::NumberOfCapabilities(const char* unique_id) {
  // This open only tells a device that cannot be opened (-1) from one without capabilities (0). It
  // is still held while Capabilities opens the device a second time.
  std::unique_ptr<V4l2Device> device = unique_id ? opener_(unique_id) : nullptr;
  if (!device)
    return -1;
  return static_cast<int32_t>(Capabilities(unique_id).size());
}

int32_t DeviceInfoV4L2::GetCapability(const char* unique_id,
                                      uint32_t number,
                                      VideoCaptureCapability& capability) {
  // A null id or a device that does not open yields an empty list, so any number then fails the
  // check below.
  const std::vector<VideoCaptureCapability> capabilities =
      Capabilities(unique_id);
  if (number >= capabilities.size())
    return -1;
  capability = capabilities[number];
  return 0;
}

}  // namespace webrtc
