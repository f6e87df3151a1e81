#ifndef SRC_COMMON_PLATFORM_EVENT_H_
#define SRC_COMMON_PLATFORM_EVENT_H_

#include <string>

namespace zelvo {

// What the platform layer reports to the room manager, which forwards the
// records to telemetry.
enum PlatformEventType {
  kBaseInfo = 0,       // PlatformInfo
  kDeviceChanged = 1,  // DeviceChangedInfo
  kDeviceInOut = 2,    // DeviceInOutInfo
  kNetworkChange = 3,  // NetworkInfo
  kApiFired = 6,       // ApiFiredInfo
};

// The texts of telemetry's "base" object.
struct PlatformInfo {
  std::string app_version;
  std::string bundle_id;
  std::string device_id;
  std::string device_model;
  std::string os_platform;
  std::string os_version;
  std::string sdk_version;
  std::string components;
};

struct DeviceChangedInfo {
  int type = 0;
  std::string desc;
};

struct DeviceInOutInfo {
  int device_kind = 0;  // 0 camera, 1 audio endpoint.
  int reserved = -1;
  bool active = false;
  std::string device_id;
};

struct NetworkInfo {
  int type = 0;
  std::string name;
};

struct ApiFiredInfo {
  std::string api_name;
  std::string parameters;  // A JSON object, or empty.
};

}  // namespace zelvo

#endif  // SRC_COMMON_PLATFORM_EVENT_H_
