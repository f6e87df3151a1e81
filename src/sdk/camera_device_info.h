#ifndef SRC_SDK_CAMERA_DEVICE_INFO_H_
#define SRC_SDK_CAMERA_DEVICE_INFO_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "zvrtc/zv_records.h"

namespace zelvo {

// What the camera table and the device monitor read of the system's
// capture devices.
class CameraDeviceInfo {
 public:
  static constexpr uint32_t kTextSize = 256;

  virtual ~CameraDeviceInfo() = default;
  virtual uint32_t NumberOfDevices() = 0;
  // 0, or -1 for a device to skip. `name` and `unique_id` hold kTextSize
  // bytes.
  virtual int32_t GetDeviceName(uint32_t number,
                                char* name,
                                char* unique_id) = 0;
  virtual int32_t NumberOfCapabilities(const char* unique_id) = 0;
  // Negative on failure.
  virtual int32_t GetCapability(const char* unique_id,
                                uint32_t number,
                                ZVCameraCapability* capability) = 0;
};

// The system's capture devices; null when they cannot be listed.
std::unique_ptr<CameraDeviceInfo> CreateCameraDeviceInfo();

// The cameras of `info` with the table's rules: a device whose name query
// fails is skipped; with `with_capabilities` a device without capabilities
// is not listed and failing capabilities are left out; a name that names of
// earlier cameras begin with gets "_" and their count plus one. `log_prefix`
// starts each log line.
std::vector<ZVCameraInfo> ListCameras(CameraDeviceInfo* info,
                                      bool with_capabilities,
                                      const char* log_prefix);

}  // namespace zelvo

#endif  // SRC_SDK_CAMERA_DEVICE_INFO_H_
