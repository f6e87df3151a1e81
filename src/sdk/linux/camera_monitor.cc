#include "src/sdk/linux/camera_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <utility>

#include "rtc_base/logging.h"
#include "src/common/platform_event.h"
#include "src/sdk/platform_events.h"

namespace zelvo {
namespace {

constexpr char kLogPrefix[] = "zelvo::CameraMonitor ";

// `id` starts `path`, ignoring case, and ends at a boundary of it: so
// "/dev/video1" names "/dev/video1" but not "/dev/video10".
bool PathNamesDevice(const std::string& path, const std::string& id) {
  if (id.empty() || path.size() < id.size() ||
      strncasecmp(path.c_str(), id.c_str(), id.size()) != 0) {
    return false;
  }
  return path.size() == id.size() ||
         !std::isdigit(static_cast<unsigned char>(path[id.size()]));
}

}  // namespace

CameraMonitor::CameraMonitor(ZVRTCEventListener* listener,
                             DeviceInfoFactory device_info_factory)
    : listener_(listener),
      device_info_factory_(device_info_factory ? std::move(device_info_factory)
                                               : CreateCameraDeviceInfo) {}

CameraMonitor::~CameraMonitor() {
  Destroy();
}

bool CameraMonitor::Create() {
  RTC_LOG(LS_INFO) << "zelvo::CameraMonitor::Create";
  std::vector<ZVCameraInfo> cameras = EnumCameraDevice();
  {
    std::lock_guard<std::mutex> lock(cameras_mutex_);
    cameras_ = std::move(cameras);
  }
  udev_ = udev_new();
  if (udev_ != nullptr)
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_ == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux",
                                                      nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "udev monitor failed. errno:" << errno;
    return false;
  }
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0)
    return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::vector<ZVCameraInfo> CameraMonitor::EnumCameraDevice() {
  RTC_LOG(LS_INFO) << "zelvo::CameraMonitor::EnumCameraDevice";
  std::unique_ptr<CameraDeviceInfo> info = device_info_factory_();
  if (info == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << " CreateDeviceInfo failed!";
    return {};
  }
  return ListCameras(info.get(), false, kLogPrefix);
}

bool CameraMonitor::OnDeviceEvent(bool arrival, const std::string& path) {
  if (arrival) {
    std::vector<ZVCameraInfo> cameras = EnumCameraDevice();
    std::lock_guard<std::mutex> lock(cameras_mutex_);
    cameras_ = std::move(cameras);
  }
  std::string name;
  {
    std::lock_guard<std::mutex> lock(cameras_mutex_);
    for (const ZVCameraInfo& camera : cameras_) {
      if (PathNamesDevice(path, camera.device_id)) {
        name = camera.device_name;
        break;
      }
    }
  }
  if (name.empty()) {
    RTC_LOG(LS_WARNING) << kLogPrefix << " Not find device:" << path
                        << " 's path name."
                        << ", msg:" << (arrival ? "add" : "remove");
    return false;
  }
  if (listener_ != nullptr) {
    listener_->OnVideoDeviceStateChanged(
        arrival ? kVideoDeviceAdded : kVideoDeviceRemoved, name);
  }
  DeviceInOutInfo info;
  info.device_kind = 0;
  info.reserved = -1;
  info.active = arrival;
  info.device_id = name;
  NotifyPlatformEvent(kDeviceInOut, &info);
  return true;
}

void CameraMonitor::Run() {
  pthread_setname_np(pthread_self(), "ZVCameraMonitor");
  pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0},
                   {wake_fd_, POLLIN, 0}};
  while (!quit_.load()) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if ((fds[1].revents & POLLIN) != 0)
      break;
    if ((fds[0].revents & POLLIN) == 0)
      continue;
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (device == nullptr)
      continue;
    const char* action = udev_device_get_action(device);
    const char* node = udev_device_get_devnode(device);
    if (action != nullptr && node != nullptr) {
      const std::string what = action;
      if (what == "add" || what == "remove")
        OnDeviceEvent(what == "add", node);
    }
    udev_device_unref(device);
  }
}

void CameraMonitor::Destroy() {
  if (thread_.joinable()) {
    RTC_LOG(LS_INFO) << "zelvo::CameraMonitor::Destroy";
    quit_.store(true);
    const uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof(one)) < 0)
      RTC_LOG(LS_ERROR) << kLogPrefix << "cannot wake the monitor thread";
    thread_.join();
  }
  if (wake_fd_ >= 0) {
    close(wake_fd_);
    wake_fd_ = -1;
  }
  if (monitor_ != nullptr) {
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
  }
  if (udev_ != nullptr) {
    udev_unref(udev_);
    udev_ = nullptr;
  }
  std::lock_guard<std::mutex> lock(cameras_mutex_);
  cameras_.clear();
}

}  // namespace zelvo
