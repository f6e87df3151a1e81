/*
 * Lists cameras through WebRTC's video capture module and turns its data into the SDK's own
 * records. CreateCameraDeviceInfo supplies the device source, and ListCameras queries it by number
 * for names and then by unique id for capabilities. The caller keeps ownership of the source
 * passed to ListCameras.
 */
#include "src/sdk/camera_list.h"

#include <string>

#include "modules/video_capture/video_capture_factory.h"
#include "rtc_base/logging.h"

namespace zelvo {
namespace {

constexpr uint32_t kTextSize = 256;

// The number of listed cameras whose name begins with `name`.
int CountNamePrefix(const std::vector<ZVCameraInfo>& cameras,
                    const std::string& name) {
  int count = 0;
  for (const ZVCameraInfo& camera : cameras) {
    if (camera.device_name.compare(0, name.size(), name) == 0)
      ++count;
  }
  return count;
}

}  // namespace

// The factory returns a raw pointer that the caller must delete, so it is wrapped at once.
std::unique_ptr<CameraDeviceInfo> CreateCameraDeviceInfo() {
  return std::unique_ptr<CameraDeviceInfo>(
      webrtc::VideoCaptureFactory::CreateDeviceInfo());
}

std::vector<ZVCameraInfo> ListCameras(CameraDeviceInfo* info,
                                      bool with_capabilities,
                                      const char* log_prefix) {
  std::vector<ZVCameraInfo> cameras;
  const uint32_t count = info->NumberOfDevices();
  for (uint32_t number = 0; number < count; ++number) {
    char name[kTextSize] = {};
    char unique_id[kTextSize] = {};
    // Both buffers are passed with their sizes; the zero fill and the forced last byte below keep
    // them terminated.
    if (info->GetDeviceName(number, name, kTextSize, unique_id, kTextSize) ==
        -1) {
      continue;
    }
    name[kTextSize - 1] = '\0';
    unique_id[kTextSize - 1] = '\0';
    RTC_LOG(LS_INFO) << log_prefix << "Enum video capture device name:" << name
                     << ", id:" << unique_id;
    ZVCameraInfo camera;
    camera.device_id = unique_id;
    camera.device_name = name;
    if (with_capabilities) {
      const int32_t capabilities = info->NumberOfCapabilities(unique_id);
      // Leaving here discards the half-built record, so the same device may be listed without
      // capabilities but be absent with them.
      if (capabilities < 1)
        continue;
      for (int32_t n = 0; n < capabilities; ++n) {
        // Filled afresh for each index and copied field by field, so callers of the list need no
        // WebRTC types; the video type becomes a plain integer.
        webrtc::VideoCaptureCapability kit_capability;
        if (info->GetCapability(unique_id, static_cast<uint32_t>(n),
                                kit_capability) < 0) {
          continue;
        }
        ZVCameraCapability capability;
        capability.width = kit_capability.width;
        capability.height = kit_capability.height;
        capability.max_fps = kit_capability.maxFPS;
        capability.video_type = static_cast<int32_t>(kit_capability.videoType);
        RTC_LOG(LS_INFO) << log_prefix
                         << "Enum video capability, width:" << capability.width
                         << ", height:" << capability.height
                         << ", maxFps:" << capability.max_fps
                         << ", video type:" << capability.video_type;
        camera.capabilities.push_back(capability);
      }
    }
    // With "USB Camera 2" listed first, a following "USB Camera" becomes "USB Camera_2", because
    // the earlier name begins with it.
    const int same_names = CountNamePrefix(cameras, camera.device_name);
    if (same_names >= 1)
      camera.device_name += "_" + std::to_string(same_names + 1);
    cameras.push_back(std::move(camera));
  }
  return cameras;
}

}  // namespace zelvo
