/*
 * Builds the list of cameras from a CameraDeviceInfo, one pass over the device numbers. Names are
 * made distinct against the cameras already accepted, so the order of the devices decides which
 * one gets a suffix.
 */
#include "src/sdk/camera_device_info.h"

#include <string>

#include "rtc_base/logging.h"

namespace zelvo {
namespace {

// The number of listed cameras whose name begins with `name`.
int CountNamePrefix(const std::vector<ZVCameraInfo>& cameras,
                    const std::string& name) {
  int count = 0;
  for (const ZVCameraInfo& camera : cameras) {
    // This is a prefix match, not equality: "Cam Pro" counts for "Cam", and an empty name matches
    // every listed camera.
    if (camera.device_name.compare(0, name.size(), name) == 0)
      ++count;
  }
  return count;
}

}  // namespace

std::vector<ZVCameraInfo> ListCameras(CameraDeviceInfo* info,
                                      bool with_capabilities,
                                      const char* log_prefix) {
  std::vector<ZVCameraInfo> cameras;
  const uint32_t count = info->NumberOfDevices();
  for (uint32_t number = 0; number < count; ++number) {
    char name[CameraDeviceInfo::kTextSize] = {};
    char unique_id[CameraDeviceInfo::kTextSize] = {};
    if (info->GetDeviceName(number, name, unique_id) == -1)
      continue;
    // Forces an end on text that fills the whole buffer.
    name[CameraDeviceInfo::kTextSize - 1] = '\0';
    unique_id[CameraDeviceInfo::kTextSize - 1] = '\0';
    RTC_LOG(LS_INFO) << log_prefix << "Enum video capture device name:" << name
                     << ", id:" << unique_id;
    ZVCameraInfo camera;
    camera.device_id = unique_id;
    camera.device_name = name;
    if (with_capabilities) {
      const int32_t capabilities = info->NumberOfCapabilities(unique_id);
      // Zero and negative error results both drop the camera before it can count towards later
      // suffixes. A camera whose GetCapability calls all fail is still listed, with an empty list.
      if (capabilities < 1)
        continue;
      for (int32_t n = 0; n < capabilities; ++n) {
        ZVCameraCapability capability;
        if (info->GetCapability(unique_id, static_cast<uint32_t>(n),
                                &capability) < 0) {
          continue;
        }
        RTC_LOG(LS_INFO) << log_prefix
                         << "Enum video capability, width:" << capability.width
                         << ", height:" << capability.height
                         << ", maxFps:" << capability.max_fps
                         << ", video type:" << capability.video_type;
        camera.capabilities.push_back(capability);
      }
    }
    // Three devices named "Cam" become "Cam", "Cam_2" and "Cam_3", since "Cam_2" also begins with
    // "Cam".
    const int same_names = CountNamePrefix(cameras, camera.device_name);
    if (same_names >= 1)
      camera.device_name += "_" + std::to_string(same_names + 1);
    cameras.push_back(std::move(camera));
  }
  return cameras;
}

}  // namespace zelvo
