// The camera track over a camera that plays recorded frames: what each of
// its controls reports and passes to the capturer, starting and stopping the
// camera, and its end; and the builder over a camera that is not there.
#include <linux/videodev2.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/ref_counted_object.h"
#include "src/room/room_manager.h"
#include "src/room/zv_camera_video_track_impl.h"
#include "src/sdk/linux/media/camera_capture.h"
#include "tests/fixtures/camera_recordings.h"
#include "tests/fixtures/dummy_device_factory.h"
#include "tests/fixtures/fake_camera_backend.h"
#include "tests/fixtures/fake_v4l2_device.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/unit/tracks/api_items.h"

namespace zelvo {
namespace test {
namespace {

// Telemetry names an operation by class and method; the tests append the method to this prefix to
// find its items.
constexpr char kCameraImpl[] = "zelvo::ZVCameraVideoTrackImpl::";

// Knows one camera, with the id the fixture configures, and one format, YUYV at 320x240. Any other
// id gets null, as for a device that cannot be opened.
std::unique_ptr<webrtc::V4l2Device> OpenCamera(const std::string& id) {
  if (id != "/dev/video0")
    return nullptr;
  return std::make_unique<FakeV4l2Device>(
      "Desk camera",
      std::vector<FakeV4l2Device::Format>{
          {V4L2_PIX_FMT_YUYV, {{320, 240}}, 30}},
      [](uint32_t, int width, int height, int number) {
        return RecordYuyvFrame(width, height, number);
      });
}

CameraCapture::Backend FakeCameras() {
  return FakeCameraBackend(&OpenCamera);
}

// A camera track as the builder makes it, over the fake camera, its frames
// going to `source_` in place of the kit's video source.
class CameraTrackTest : public ::testing::Test {
 protected:
  // Builds by hand what the track needs: a configured capturer, a record that names it, the
  // internal that holds the record, and the public object on top. The capturer has its frame
  // target and settings before a track can start it.
  CameraTrackTest() {
    capturer_ =
        new rtc::RefCountedObject<CameraCapture>("cam-1", FakeCameras());
    capturer_->SetVideoFrameCallback(&source_, kFrameTargetTrackSource);
    CameraCaptureSettings settings;
    settings.device_id = "/dev/video0";
    settings.width = 320;
    settings.height = 240;
    settings.max_fps = 30;
    capturer_->SetCaptureConfig(settings);
    ZVTrackInfo info;
    // The same id as the capturer's. The tests look up their telemetry by it.
    info.local_id = "cam-1";
    info.kind = "video";
    info.source_type = kSourceTypeCamera;
    info.capturer = capturer_;
    internal_ = std::make_shared<ZVCameraVideoTrackInternal>(nullptr);
    internal_->SetTrackInfo(info);
    track_ = std::make_unique<ZVCameraVideoTrackImpl>();
    track_->SetInternal(internal_);
  }
  // The track goes first, since its end stops the camera. The capturer then drops its plain
  // pointer to `source_`, which is a member here and dies with the fixture. A test that has
  // already reset the track is fine, because a second reset does nothing.
  ~CameraTrackTest() override {
    track_.reset();
    internal_.reset();
    capturer_->SetVideoFrameCallback(nullptr, kFrameTargetTrackSource);
  }

  FrameRecorder source_;
  rtc::scoped_refptr<VideoCaptureInterface> capturer_;
  std::shared_ptr<ZVCameraVideoTrackInternal> internal_;
  std::unique_ptr<ZVCameraVideoTrackImpl> track_;
};

// Each row makes one call and must add exactly one item under its own name with this track's id.
// Rows with a key also compare the reported argument; the getter rows check the returned value
// inside the call.
TEST_F(CameraTrackTest, EachControlReportsItselfAndReachesTheCapturer) {
  // The rows run in order on one track, so the getters come after the setters and still expect
  // fixed answers: orientation is 0 after 90 was set, the frame rate is 0 after 12, and auto focus
  // is on after it was turned off.
  struct Case {
    const char* operation;
    std::function<void(ZVCameraVideoTrack*)> call;
    const char* key;  // the argument's key, or null
    Json::Value value;
  } cases[] = {
      {"SetMirror", [](ZVCameraVideoTrack* t) { t->SetMirror(true); }, "mirror",
       true},
      {"PushImage", [](ZVCameraVideoTrack* t) { t->PushImage(nullptr, 4); },
       "type", 4},
      {"SetAutoFocusEnable",
       [](ZVCameraVideoTrack* t) { t->SetAutoFocusEnable(false); },
       "focus_enable", false},
      {"SetCameraOrientation",
       [](ZVCameraVideoTrack* t) { t->SetCameraOrientation(90); },
       "camera_orientation", 90},
      {"SetFrameRate", [](ZVCameraVideoTrack* t) { t->SetFrameRate(12); },
       "frame_rate", 12},
      {"SetManualFocus",
       [](ZVCameraVideoTrack* t) {
         // Only the width, 8, is compared with the report; the other three values are not looked
         // at.
         t->SetManualFocus({0.25f, 0.5f, 8, 6});
       },
       "width", 8},
      {"SwitchCamera", [](ZVCameraVideoTrack* t) { t->SwitchCamera(nullptr); },
       nullptr, Json::Value()},
      {"GetCameraFacing",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetCameraFacing()); },
       nullptr, Json::Value()},
      {"GetCameraOrientation",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetCameraOrientation()); },
       nullptr, Json::Value()},
      {"GetManualFocus",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetManualFocus().width); },
       nullptr, Json::Value()},
      {"TurnLightOn",
       [](ZVCameraVideoTrack* t) { EXPECT_FALSE(t->TurnLightOn()); }, nullptr,
       Json::Value()},
      {"TurnLightOff",
       [](ZVCameraVideoTrack* t) { EXPECT_FALSE(t->TurnLightOff()); }, nullptr,
       Json::Value()},
      {"IsAutoFocusEnable",
       [](ZVCameraVideoTrack* t) { EXPECT_TRUE(t->IsAutoFocusEnable()); },
       nullptr, Json::Value()},
      {"GetSupportZooms",
       [](ZVCameraVideoTrack* t) { EXPECT_TRUE(t->GetSupportZooms().empty()); },
       nullptr, Json::Value()},
      {"GetZoom", [](ZVCameraVideoTrack* t) { EXPECT_EQ(0.0f, t->GetZoom()); },
       nullptr, Json::Value()},
      {"GetSupportResolution",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetSupportResolution()); },
       nullptr, Json::Value()},
      {"GetActiveResolution",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetActiveResolution()); },
       nullptr, Json::Value()},
      {"SetResolution", [](ZVCameraVideoTrack* t) { t->SetResolution(7); },
       nullptr, Json::Value()},
      {"GetCaptureFormat",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetCaptureFormat()); },
       nullptr, Json::Value()},
      {"SetCaptureFormat",
       [](ZVCameraVideoTrack* t) { t->SetCaptureFormat(3); }, nullptr,
       Json::Value()},
      {"GetFrameRate",
       [](ZVCameraVideoTrack* t) { EXPECT_EQ(0, t->GetFrameRate()); }, nullptr,
       Json::Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    const std::string name = std::string(kCameraImpl) + c.operation;
    // Telemetry is shared by the whole process and each test of this fixture uses the id "cam-1",
    // so the row compares against the count just before its call, not against zero.
    const size_t before = ApiItemsWith(name, "local_id", "cam-1").size();
    c.call(track_.get());
    const std::vector<Json::Value> items =
        ApiItemsWith(name, "local_id", "cam-1");
    ASSERT_EQ(before + 1, items.size());
    EXPECT_TRUE(items.back()["valid_track"].asBool());
    if (c.key) {
      EXPECT_EQ(c.value, items.back()[c.key]);
    }
  }
  // The mirror flag went to the capturer.
  EXPECT_TRUE(capturer_->GetFrameProcessing().mirror);
  // The first row left the flag on, so this shows that the capturer follows it in both directions.
  track_->SetMirror(false);
  EXPECT_FALSE(capturer_->GetFrameProcessing().mirror);
}

// Of the three calls only the first, 1.5, gives an item. The exact count works because no other
// test here calls SetZoom on "cam-1". The value 1.5 has an exact form in float and double, so
// plain equality holds after the conversion.
TEST_F(CameraTrackTest, SetZoomReportsItsFirstCallOnly) {
  const std::string name = std::string(kCameraImpl) + "SetZoom";
  for (float zoom : {1.5f, 2.0f, 3.0f})
    track_->SetZoom(zoom);
  const std::vector<Json::Value> items =
      ApiItemsWith(name, "local_id", "cam-1");
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(1.5, items[0]["zoom"].asDouble());
}

TEST_F(CameraTrackTest, TheCameraStartsStopsAndStopsWithTheTrack) {
  track_->StartCapture();
  EXPECT_TRUE(capturer_->running());
  // Frames are delivered while the test goes on, so it waits for three before it looks at one; the
  // width of 320 shows that the configured size was used.
  ASSERT_TRUE(source_.WaitForFrames(3));
  EXPECT_EQ(320, source_.frames().back().buffer->width());
  track_->StopCapture();
  EXPECT_FALSE(capturer_->running());
  track_->StartCapture();
  EXPECT_TRUE(capturer_->running());
  // The public object goes first: it stops the camera, while the internal
  // (the store's share, here the test's) keeps the capturer.
  track_.reset();
  EXPECT_FALSE(capturer_->running());
  EXPECT_EQ(capturer_.get(), internal_->GetTrackInfo()->capturer.get());
}

// Detaching takes the record away from a running camera. It must stop the camera, and a later
// start must do nothing except report itself as a call on an invalid track.
TEST_F(CameraTrackTest, ADetachedCameraStopsAndReportsAnInvalidTrack) {
  track_->StartCapture();
  ASSERT_TRUE(capturer_->running());
  track_->DetachInternal();
  EXPECT_FALSE(capturer_->running());
  const std::string name = std::string(kCameraImpl) + "StartCapture";
  // Made after the first StartCapture, so that only the call below counts. A lookup by id would
  // not find that call, because its item carries no "local_id".
  ApiItemCounter starts(name);
  track_->StartCapture();
  EXPECT_FALSE(capturer_->running());
  EXPECT_EQ(1u, starts.Count());
  EXPECT_FALSE(ApiItems(name).back()["valid_track"].asBool());
  EXPECT_FALSE(ApiItems(name).back().isMember("local_id"));
}

// A camera that cannot be opened does not make the builder fail: the track comes back with its
// record filled in and its capturer idle, and the error goes to the observer.
TEST(CameraTrackBuilderTest, AMissingCameraIsReportedBusy) {
  auto factory = CreateDummyDeviceFactory();
  RoomManager room{ZVRTCSetting()};
  // The builders return null for a room without these objects, so this has to come before Create.
  room.CreatePeerConnectionObjects(factory);
  CameraErrorRecorder errors;
  ZVCameraVideoTrackConfig config;
  config.id = "/dev/zv-no-such-camera";
  config.tag = "desk";
  // The encoder height, 360, differs from the capture height, 480, so the checks below would show
  // a mix-up of the two configurations.
  config.encoder_config = {640, 360, 30, 800};
  config.capture_config = {640, 480, 30};
  std::unique_ptr<ZVCameraVideoTrackImpl> track(
      ZVCameraVideoTrackImpl::Create(&room, "1", config, &errors));
  ASSERT_TRUE(track);
  // Read straight after Create with no wait, so the error has to be delivered before the builder
  // returns.
  EXPECT_EQ(std::vector<std::string>{"23002 camera is busy"}, errors.errors());
  const ZVTrackInfo* info = track->internal()->GetTrackInfo();
  EXPECT_EQ(kSourceTypeCamera, track->GetSourceType());
  EXPECT_TRUE(info->master);
  EXPECT_EQ(640, info->capture_width);
  EXPECT_EQ(480, info->capture_height);
  EXPECT_EQ(30, info->capture_frame_rate);
  EXPECT_EQ(360, info->encode_height);
  EXPECT_EQ("desk", track->GetTag());
  EXPECT_FALSE(info->capturer->running());
}

}  // namespace
}  // namespace test
}  // namespace zelvo
