// The local video tracks on an X display: the preview of a custom video
// track through each render mode, a renderer replaced while frames flow, and
// the screen track over the display's screen.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "src/common/field_trial_switches.h"
#include "src/common/render_interface.h"
#include "src/common/video_capture_interface.h"
#include "src/room/room_manager.h"
#include "src/room/zv_custom_video_track_impl.h"
#include "src/room/zv_screen_video_track_impl.h"
#include "src/sdk/platform_internal.h"
#include "tests/fixtures/dummy_device_factory.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/fixtures/test_pictures.h"
#include "tests/gui/gl_driver_pin.h"
#include "tests/gui/xvfb_environment.h"

namespace zelvo {
namespace test {
namespace {

const auto* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

constexpr uint32_t kGrey = 0x808080;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

template <typename Condition>
bool WaitUntil(Condition condition, int wait_ms = 10000) {
  for (int i = 0; i < wait_ms / 10; ++i) {
    if (condition())
      return true;
    rtc::Event().Wait(10);
  }
  return condition();
}

// A solid I420 frame of `rgb` as one block, the way an application pushes.
std::vector<uint8_t> SolidFrame(uint32_t rgb) {
  rtc::scoped_refptr<webrtc::I420Buffer> picture =
      MakePicture(kWidth, kHeight, [rgb](int, int) { return rgb; });
  std::vector<uint8_t> frame;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = picture->DataY() + y * picture->StrideY();
    frame.insert(frame.end(), row, row + kWidth);
  }
  for (int plane = 0; plane < 2; ++plane) {
    const uint8_t* data = plane ? picture->DataV() : picture->DataU();
    const int stride = plane ? picture->StrideV() : picture->StrideU();
    for (int y = 0; y < kHeight / 2; ++y)
      frame.insert(frame.end(), data + y * stride,
                   data + y * stride + kWidth / 2);
  }
  return frame;
}

ZVVideoRenderSetting Setting(Window window, int mode) {
  ZVVideoRenderSetting setting;
  setting.window = window;
  setting.render_mode = mode;
  setting.fill_mode = 2;
  return setting;
}

class LocalPreviewTest : public ::testing::Test {
 protected:
  LocalPreviewTest() : room_(ZVRTCSetting()) {
    factory_ = CreateDummyDeviceFactory();
    room_.CreatePeerConnectionObjects(factory_);
    ZVCustomVideoTrackConfig config;
    config.encoder_config = {kWidth, kHeight, 30, 300};
    track_.reset(ZVCustomVideoTrackImpl::Create(&room_, "p1", config));
    info_ = track_->internal()->GetTrackInfo();
  }
  ~LocalPreviewTest() override { track_.reset(); }

  int Push(const std::vector<uint8_t>& frame) {
    return track_->PushVideoFrame(frame.data(), frame.size(), kWidth, kHeight,
                                  0, 1, 0, false);
  }
  // Pushes `rgb` frames until the window's centre shows the colour.
  bool Shows(const TestWindow& window, uint32_t rgb) {
    const std::vector<uint8_t> frame = SolidFrame(rgb);
    return WaitUntil([&] {
      Push(frame);
      return ColourNear(rgb, ReadPixel(window.id(), 160, 120));
    });
  }

  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  RoomManager room_;
  std::unique_ptr<ZVCustomVideoTrackImpl> track_;
  ZVTrackInfo* info_ = nullptr;
};

TEST_F(LocalPreviewTest, EachModePreviewsThroughItsRendererOrNone) {
  TestWindow first(0, 0, kWidth, kHeight, kGrey);
  TestWindow second(400, 0, kWidth, kHeight, kGrey);
  VideoCaptureInterface* capturer = info_->capturer.get();

  track_->Play(Setting(first.id(), 1));
  ASSERT_TRUE(info_->renderer);
  RenderInterface* cpu = info_->renderer.get();
  EXPECT_EQ(static_cast<VideoFrameCallback*>(cpu),
            capturer->preview_renderer());
  EXPECT_TRUE(Shows(first, kRed));
  // The same mode keeps the renderer and takes the new window.
  track_->Play(Setting(second.id(), 1));
  EXPECT_EQ(cpu, info_->renderer.get());
  EXPECT_EQ(second.id(), cpu->current_setting().window);
  EXPECT_EQ(first.id(), cpu->previous_setting().window);
  EXPECT_TRUE(Shows(second, kGreen));

  // Another mode replaces it.
  track_->Play(Setting(first.id(), 0));
  ASSERT_TRUE(info_->renderer);
  EXPECT_NE(cpu, info_->renderer.get());
  EXPECT_EQ(static_cast<VideoFrameCallback*>(info_->renderer.get()),
            capturer->preview_renderer());
  EXPECT_TRUE(Shows(first, kBlue));
  // Once the GL renderer has drawn, its driver is loaded.
  PinGlDrivers();

  // An unknown mode keeps the renderer and hands it the setting.
  RenderInterface* gpu = info_->renderer.get();
  ZVVideoRenderSetting unknown = Setting(second.id(), 5);
  unknown.mirror = true;
  track_->Play(unknown);
  EXPECT_EQ(gpu, info_->renderer.get());
  EXPECT_TRUE(gpu->current_setting().mirror);

  // Mode 2 ends the preview: frames flow on, the window is left alone.
  track_->Play(Setting(first.id(), 2));
  EXPECT_FALSE(info_->renderer);
  EXPECT_EQ(nullptr, capturer->preview_renderer());
  track_->Play(Setting(first.id(), 2));
  EXPECT_FALSE(info_->renderer);
  FrameRecorder listener;
  track_->SetVideoFrameListener(&listener);
  first.Fill(0, 0, kWidth, kHeight, kGrey);
  const std::vector<uint8_t> red = SolidFrame(kRed);
  ASSERT_EQ(0, Push(red));
  ASSERT_TRUE(listener.WaitForListenerFrames(1));
  EXPECT_TRUE(ColourNear(kGrey, ReadPixel(first.id(), 160, 120)));
  track_->SetVideoFrameListener(nullptr);
}

TEST_F(LocalPreviewTest, ReplacingThePreviewWhileFramesFlowIsSafe) {
  TestWindow window(0, 0, kWidth, kHeight, kGrey);
  track_->Play(Setting(window.id(), 0));
  ASSERT_TRUE(Shows(window, kRed));
  PinGlDrivers();
  std::atomic<bool> stop{false};
  std::thread application([&] {
    const std::vector<uint8_t> frame = SolidFrame(kRed);
    while (!stop) {
      Push(frame);
      std::this_thread::yield();
    }
  });
  // Every change between the CPU renderer, the GL renderer and none: the
  // preview is made, replaced and taken away while the capturer delivers.
  constexpr int kModes[] = {1, 0, 1, 2, 0, 2};
  for (int i = 0; i < 30; ++i)
    track_->Play(Setting(window.id(), kModes[i % 6]));
  track_->Play(Setting(window.id(), 1));
  stop = true;
  application.join();
  EXPECT_TRUE(info_->renderer);
  EXPECT_TRUE(Shows(window, kGreen));
}

// A window that does not exist, and none at all, draw nothing and break
// nothing; a real window afterwards shows the frames.
TEST_F(LocalPreviewTest, AWindowThatIsNotThereIsSkipped) {
  FrameRecorder listener;
  track_->SetVideoFrameListener(&listener);
  const std::vector<uint8_t> red = SolidFrame(kRed);
  for (int mode : {1, 0}) {
    for (Window window : {static_cast<Window>(0x7ffffff0), Window(0)}) {
      SCOPED_TRACE(mode);
      track_->Play(Setting(window, mode));
      const size_t seen = listener.listener_frames().size();
      ASSERT_EQ(0, Push(red));
      // The preview draws after the listener: the next frame's arrival
      // means this one was drawn.
      ASSERT_EQ(0, Push(red));
      EXPECT_TRUE(listener.WaitForListenerFrames(seen + 2));
    }
  }
  PinGlDrivers();
  TestWindow window(0, 0, kWidth, kHeight, kGrey);
  track_->Play(Setting(window.id(), 1));
  EXPECT_TRUE(Shows(window, kRed));
  track_->SetVideoFrameListener(nullptr);
}

TEST(LocalPreviewWithoutRoomTest, NoRoomManagerMakesNoRenderer) {
  FrameRecorder source;
  auto internal = std::make_shared<ZVCustomVideoTrackInternal>(nullptr);
  ZVCustomVideoTrackImpl track;
  track.SetInternal(internal);
  TestWindow window(0, 0, kWidth, kHeight, kGrey);
  track.Play(Setting(window.id(), 1));
  EXPECT_FALSE(internal->GetTrackInfo()->renderer);
}

TEST(ScreenTrackTest, TheScreenTrackCapturesTheDisplay) {
  auto factory = CreateDummyDeviceFactory();
  RoomManager room{ZVRTCSetting()};
  room.CreatePeerConnectionObjects(factory);
  ASSERT_GT(GetScreenWindowCountInternal(), 0);
  ZVScreenVideoTrackConfig config;
  config.id = GetScreenWindowInfoInternal(0).id;
  config.encoder_config = {640, 480, 10, 600};
  config.tag = "desk";
  config.window_graphics_capture_enabled = true;
  TestWindow window(0, 0, 200, 100, kRed);
  std::unique_ptr<ZVScreenVideoTrackImpl> track(
      ZVScreenVideoTrackImpl::Create(&room, "s1", config, nullptr));
  ASSERT_TRUE(track);
  rtc::scoped_refptr<VideoCaptureInterface> capturer =
      track->internal()->GetTrackInfo()->capturer;
  EXPECT_TRUE(capturer->running());
  EXPECT_TRUE(capturer->window_graphics_capture_enabled());
  EXPECT_NE(std::string::npos, FieldTrialSwitches::Text().find(
                                   "ZVRTC-EnableD3dCapturer/Enabled/"));
  EXPECT_EQ(kSourceTypeScreenCasts, track->GetSourceType());
  EXPECT_FALSE(track->internal()->GetTrackInfo()->master);
  EXPECT_TRUE(track->internal()->GetTrackInfo()->video_source->is_screencast());

  FrameRecorder listener;
  track->SetVideoFrameListener(&listener);
  ASSERT_TRUE(listener.WaitForListenerFrames(2));
  EXPECT_GE(listener.listener_frames().back().width, 200);
  EXPECT_FALSE(track->IsScreenCaptureSupported());
  track->SetVideoFrameListener(nullptr);
  // Destroying the public object stops the capture; the internal, which the
  // store would keep for a published track, still holds the capturer.
  std::shared_ptr<ZVTrackInternal> share = TrackInternalOf(track.get());
  track.reset();
  EXPECT_FALSE(capturer->running());
  share.reset();
  RoomManager::SetFieldTrialD3dCapturer(false);
}

}  // namespace
}  // namespace test
}  // namespace zelvo
