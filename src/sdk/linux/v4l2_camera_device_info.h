#ifndef SRC_SDK_LINUX_V4L2_CAMERA_DEVICE_INFO_H_
#define SRC_SDK_LINUX_V4L2_CAMERA_DEVICE_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "src/sdk/camera_device_info.h"

namespace zelvo {

// The video4linux capture devices that udev lists: the unique id is the
// device node ("/dev/video0"), the name the driver's card name, the
// capabilities every discrete size and its fastest frame rate for each
// pixel format the kit's capture types know. The list is taken at
// construction.
class V4l2CameraDeviceInfo : public CameraDeviceInfo {
 public:
  V4l2CameraDeviceInfo();
  ~V4l2CameraDeviceInfo() override;

  uint32_t NumberOfDevices() override;
  int32_t GetDeviceName(uint32_t number, char* name, char* unique_id) override;
  int32_t NumberOfCapabilities(const char* unique_id) override;
  int32_t GetCapability(const char* unique_id,
                        uint32_t number,
                        ZVCameraCapability* capability) override;

  // The kit's capture video type of a V4L2 pixel format, 0 for none.
  static int32_t VideoTypeOf(uint32_t pixel_format);

 private:
  struct Device {
    std::string node;
    std::string name;
  };
  const std::vector<ZVCameraCapability>& CapabilitiesOf(const char* node);

  std::vector<Device> devices_;
  std::string cached_node_;
  std::vector<ZVCameraCapability> cached_capabilities_;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_V4L2_CAMERA_DEVICE_INFO_H_
