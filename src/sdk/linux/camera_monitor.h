#ifndef SRC_SDK_LINUX_CAMERA_MONITOR_H_
#define SRC_SDK_LINUX_CAMERA_MONITOR_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/sdk/camera_list.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

struct udev;
struct udev_monitor;

namespace zelvo {

// Tells the application when a camera is plugged in or pulled out: a udev
// monitor of the video4linux subsystem on the thread "ZVCameraMonitor",
// matched against the monitor's own camera list. The listener is called on
// that thread; the camera list is used there and, before the thread runs,
// by Create.
class CameraMonitor {
 public:
  // Where the camera list comes from; tests give their own.
  using DeviceInfoFactory = std::function<std::unique_ptr<CameraDeviceInfo>()>;

  explicit CameraMonitor(ZVRTCEventListener* listener,
                         DeviceInfoFactory device_info_factory = nullptr);
  ~CameraMonitor();
  CameraMonitor(const CameraMonitor&) = delete;
  CameraMonitor& operator=(const CameraMonitor&) = delete;

  // Lists the cameras and starts hearing udev; false when udev cannot be
  // monitored (the monitor then exists without events).
  bool Create();
  std::vector<ZVCameraInfo> EnumCameraDevice();
  // One device arriving or leaving at `path`: true when it is a listed
  // camera (then reported). On arrival the list is rebuilt first; on
  // removal the old list still names the camera.
  bool OnDeviceEvent(bool arrival, const std::string& path);
  void Destroy();

 private:
  void Run();

  ZVRTCEventListener* const listener_;
  const DeviceInfoFactory device_info_factory_;
  std::mutex cameras_mutex_;
  std::vector<ZVCameraInfo> cameras_;  // Guarded by cameras_mutex_.
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  int wake_fd_ = -1;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_CAMERA_MONITOR_H_
