#ifndef MODULES_VIDEO_CAPTURE_LINUX_DEVICE_INFO_V4L2_H_
#define MODULES_VIDEO_CAPTURE_LINUX_DEVICE_INFO_V4L2_H_

#include <functional>
#include <string>
#include <vector>

#include "modules/video_capture/linux/v4l2_device.h"
#include "modules/video_capture/video_capture.h"

namespace webrtc {

// The V4L2 video capture devices and, for each, the sizes of the pixel
// formats we convert with the highest frame rate of each size.
class DeviceInfoV4L2 : public VideoCaptureModule::DeviceInfo {
 public:
  using DeviceLister = std::function<std::vector<std::string>()>;
  using DeviceOpener =
      std::function<std::unique_ptr<V4l2Device>(const std::string& id)>;

  // The device nodes /dev/video0 to /dev/video63 that exist.
  static std::vector<std::string> ListDeviceNodes();

  DeviceInfoV4L2();
  DeviceInfoV4L2(DeviceLister lister, DeviceOpener opener);
  ~DeviceInfoV4L2() override;

  uint32_t NumberOfDevices() override;
  int32_t GetDeviceName(uint32_t number,
                        char* name,
                        uint32_t name_length,
                        char* unique_id,
                        uint32_t unique_id_length,
                        char* product_id,
                        uint32_t product_id_length) override;
  int32_t NumberOfCapabilities(const char* unique_id) override;
  int32_t GetCapability(const char* unique_id,
                        uint32_t number,
                        VideoCaptureCapability& capability) override;

  // Whether the device captures video (not only metadata or output).
  static bool IsCaptureDevice(V4l2Device* device,
                              std::string* card,
                              std::string* bus);

 private:
  struct Camera {
    std::string id;
    std::string card;
    std::string bus;
  };
  std::vector<Camera> Cameras();
  std::vector<VideoCaptureCapability> Capabilities(const char* unique_id);

  DeviceLister lister_;
  DeviceOpener opener_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_LINUX_DEVICE_INFO_V4L2_H_
