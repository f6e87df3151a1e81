/*
 * Runs the camera listing and the hot-plug monitor against a fake device-information object, and
 * once against the machine's real one. The fake answers from a vector of cameras, and the monitor
 * is given a factory that builds a new fake from a vector the test edits. Plugging a camera in is
 * therefore a push_back followed by a device event, in that order. Reports come back on two paths,
 * the listener and the platform event handler, and both are compared after the monitor is
 * destroyed.
 */
#include "src/sdk/linux/camera_monitor.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/sdk/camera_list.h"
#include "src/sdk/platform_events.h"

namespace zelvo {
namespace {

// Device information that lists what the test says.
struct FakeCamera {
  std::string name;
  std::string id;
  std::vector<ZVCameraCapability> capabilities;
  bool name_fails = false;
  // Index of the one capability whose query fails; -1 matches no index, so nothing fails.
  int failing_capability = -1;
};

// Names are looked up by device number but capabilities by id, so ids within one fake must be
// distinct for a camera to get its own formats.
class FakeDeviceInfo : public CameraDeviceInfo {
 public:
  explicit FakeDeviceInfo(std::vector<FakeCamera> cameras)
      : cameras_(std::move(cameras)) {}
  uint32_t NumberOfDevices() override {
    return static_cast<uint32_t>(cameras_.size());
  }
  int32_t GetDeviceName(uint32_t number,
                        char* name,
                        uint32_t name_length,
                        char* id,
                        uint32_t id_length,
                        char*,
                        uint32_t) override {
    // Failing before anything is written leaves the caller's buffers as they were, so a listing
    // has to go by the return value.
    if (cameras_[number].name_fails)
      return -1;
    snprintf(name, name_length, "%s", cameras_[number].name.c_str());
    snprintf(id, id_length, "%s", cameras_[number].id.c_str());
    return 0;
  }
  int32_t NumberOfCapabilities(const char* id) override {
    return static_cast<int32_t>(Find(id).capabilities.size());
  }
  int32_t GetCapability(const char* id,
                        uint32_t number,
                        webrtc::VideoCaptureCapability& capability) override {
    const FakeCamera& camera = Find(id);
    if (static_cast<int>(number) == camera.failing_capability)
      return -1;
    const ZVCameraCapability& wanted = camera.capabilities[number];
    capability.width = wanted.width;
    capability.height = wanted.height;
    capability.maxFPS = wanted.max_fps;
    capability.videoType = static_cast<webrtc::VideoType>(wanted.video_type);
    return 0;
  }

 private:
  // An unknown id falls back to the first camera, which means the vector must not be empty when
  // this is called. The reference points into cameras_ and lasts as long as the fake.
  const FakeCamera& Find(const char* id) {
    for (const FakeCamera& camera : cameras_) {
      if (camera.id == id)
        return camera;
    }
    return cameras_[0];
  }
  std::vector<FakeCamera> cameras_;
};

const ZVCameraCapability kVga = {640, 480, 30, 9};
const ZVCameraCapability kHd = {1280, 720, 10, 12};

TEST(ListCamerasTest, AppliesTheTablesRules) {
  FakeDeviceInfo info({
      {"USB Camera", "/dev/video0", {kVga, kHd}},
      {"USB Camera", "/dev/video2", {kVga}, false, -1},
      {"Broken", "/dev/video4", {kVga}, true},
      {"No Formats", "/dev/video6", {}},
      {"USB Camera", "/dev/video8", {kVga, kHd}, false, 0},
  });
  const std::vector<ZVCameraInfo> cameras = ListCameras(&info, true, "test ");
  // Five cameras go in and three come out: "Broken" has no readable name and "No Formats" has no
  // capability. The suffix counts the cameras of the same name that were listed, hence _2 and _3.
  // The last camera loses only capability 0, whose query fails, and keeps the 1280-wide one.
  // Without capabilities only "Broken" is dropped, which gives four.
  ASSERT_EQ(3u, cameras.size());
  EXPECT_EQ("USB Camera", cameras[0].device_name);
  EXPECT_EQ("/dev/video0", cameras[0].device_id);
  EXPECT_EQ(2u, cameras[0].capabilities.size());
  EXPECT_EQ("USB Camera_2", cameras[1].device_name);
  EXPECT_EQ("/dev/video2", cameras[1].device_id);
  EXPECT_EQ("USB Camera_3", cameras[2].device_name);
  ASSERT_EQ(1u, cameras[2].capabilities.size());
  EXPECT_EQ(1280, cameras[2].capabilities[0].width);
  EXPECT_EQ(12, cameras[2].capabilities[0].video_type);
  // The monitor's own list does not ask for capabilities.
  EXPECT_EQ(4u, ListCameras(&info, false, "test ").size());
}

class RecordingListener : public ZVRTCEventListener {
 public:
  void OnVideoDeviceStateChanged(ZVVideoDeviceState state,
                                 const std::string& device) override {
    events.emplace_back(state, device);
  }
  std::vector<std::pair<int, std::string>> events;
};

// Record is a plain function with no context argument, so the test hands it the destination
// through this global.
std::vector<DeviceInOutInfo>* g_records = nullptr;
void Record(PlatformEventType type, const void* record) {
  // The event type decides what the untyped record points to; the cast below holds only for
  // kDeviceInOut.
  if (type == kDeviceInOut && g_records != nullptr)
    g_records->push_back(*static_cast<const DeviceInOutInfo*>(record));
}

TEST(CameraMonitorTest, ReportsCamerasArrivingAndLeaving) {
  std::vector<FakeCamera> present = {{"USB Camera", "/dev/video0", {kVga}}};
  RecordingListener listener;
  // The vector is captured by reference and copied into each new fake, so every rebuild sees the
  // cameras present at that moment.
  CameraMonitor monitor(&listener, [&present] {
    return std::make_unique<FakeDeviceInfo>(present);
  });
  std::vector<DeviceInOutInfo> records;
  g_records = &records;
  SetPlatformEventHandler(Record);
  monitor.Create();

  // A second camera of the same model arrives: the rebuilt list names it.
  present.push_back({"USB Camera", "/dev/video2", {kVga}});
  EXPECT_TRUE(monitor.OnDeviceEvent(true, "/dev/video2"));
  // It leaves: the list still names it.
  present.pop_back();
  // The fake no longer offers this camera, so the name reported has to come from the list kept
  // since its arrival.
  EXPECT_TRUE(monitor.OnDeviceEvent(false, "/dev/video2"));
  // A node that names no listed camera (metadata nodes, or video10 against
  // video1).
  EXPECT_FALSE(monitor.OnDeviceEvent(true, "/dev/video1"));
  // This path begins with the listed "/dev/video0", so a prefix comparison would wrongly accept
  // it; the whole path has to match.
  EXPECT_FALSE(monitor.OnDeviceEvent(false, "/dev/video00"));
  // Both the handler and the pointer are cleared while records still exists, so no later event can
  // write to a dead vector.
  SetPlatformEventHandler(nullptr);
  g_records = nullptr;
  monitor.Destroy();

  // Four events went in but two were refused, and those leave no trace on either path.
  ASSERT_EQ(2u, listener.events.size());
  EXPECT_EQ(kVideoDeviceAdded, listener.events[0].first);
  EXPECT_EQ("USB Camera_2", listener.events[0].second);
  EXPECT_EQ(kVideoDeviceRemoved, listener.events[1].first);
  EXPECT_EQ("USB Camera_2", listener.events[1].second);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(0, records[0].device_kind);
  EXPECT_EQ(-1, records[0].reserved);
  EXPECT_TRUE(records[0].active);
  // The record's device_id carries the numbered display name, not the /dev path.
  EXPECT_EQ("USB Camera_2", records[0].device_id);
  EXPECT_FALSE(records[1].active);
}

TEST(CameraMonitorTest, ListsAndMonitorsThroughUdev) {
  // Whatever video4linux devices this machine has; none in CI.
  std::unique_ptr<CameraDeviceInfo> info = CreateCameraDeviceInfo();
  ASSERT_TRUE(info);
  const std::vector<ZVCameraInfo> cameras =
      ListCameras(info.get(), true, "test ");
  for (const ZVCameraInfo& camera : cameras) {
    // rfind with position 0 can match only at the very start, so a result of 0 means the id begins
    // with this prefix.
    EXPECT_EQ(0u, camera.device_id.rfind("/dev/video", 0));
    EXPECT_FALSE(camera.capabilities.empty());
  }
  RecordingListener listener;
  CameraMonitor monitor(&listener);
  monitor.Create();  // False where udev cannot be heard; no crash either way.
  monitor.Destroy();
  // A second Destroy, or one after a Create that failed, must be accepted.
  monitor.Destroy();
  EXPECT_TRUE(listener.events.empty());
}

}  // namespace
}  // namespace zelvo
