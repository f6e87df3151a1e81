// A remote video track's Play over the platform's renderers: which renderer
// each render mode makes, what reaches the window through the track's video
// sink, and a renderer replaced while the sink is drawing.

#include <atomic>
#include <thread>

#include "api/video/video_frame.h"
#include "gtest/gtest.h"
#include "src/common/render_interface.h"
#include "src/room/room_manager.h"
#include "src/room/zv_remote_video_track_impl.h"
#include "src/rtc/video_sink.h"
#include "tests/fixtures/test_pictures.h"
#include "tests/gui/gl_driver_pin.h"
#include "tests/gui/xvfb_environment.h"

namespace zelvo {
namespace test {
namespace {

// The pointer exists so that registration runs as a static initialiser; GoogleTest owns the
// environment and sets it up before the first test.
const auto* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

constexpr uint32_t kGrey = 0x808080;

webrtc::VideoFrame RedFrame() {
  return webrtc::VideoFrame::Builder()
      .set_video_frame_buffer(
          MakePicture(320, 240, [](int, int) { return kRed; }))
      .set_timestamp_us(1)
      .build();
}

class RemotePlayTest : public ::testing::Test {
 protected:
  RemotePlayTest()
      : room_(std::make_unique<RoomManager>(ZVRTCSetting())),
        internal_(std::make_shared<ZVRemoteVideoTrackInternal>(room_.get())),
        track_(internal_) {
    // Makes the room's media factory; no connection is opened.
    room_->CreatePeerConnectionObjects(nullptr);
    ZVTrackInfo* info = internal_->GetTrackInfo();
    info->track_id = "remote-video";
    info->user_id = "alice";
    sink_ = std::make_shared<VideoSink>();
    info->video_sink = sink_;
  }
  // Takes the callback out of the sink before any member goes. The members then go in reverse
  // order, so room_, whose raw pointer internal_ was given, outlives the track.
  ~RemotePlayTest() override { sink_->SetRenderCallback("", nullptr); }

  ZVVideoRenderSetting Setting(Window window, int mode) {
    ZVVideoRenderSetting setting;
    setting.window = window;
    setting.render_mode = mode;
    setting.fill_mode = 2;
    return setting;
  }

  std::unique_ptr<RoomManager> room_;
  std::shared_ptr<ZVRemoteVideoTrackInternal> internal_;
  ZVRemoteVideoTrackImpl track_;
  std::shared_ptr<VideoSink> sink_;
};

TEST_F(RemotePlayTest, EachModeMakesItsRendererOrNone) {
  TestWindow window(0, 0, 320, 240, kGrey);
  ZVTrackInfo* info = internal_->GetTrackInfo();
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    track_.Play(Setting(window.id(), mode));
    ASSERT_TRUE(info->renderer);
    RenderInterface* renderer = info->renderer.get();
    EXPECT_EQ(static_cast<VideoFrameCallback*>(renderer),
              info->render_callback);
    // The same mode again keeps the renderer and passes the new setting.
    track_.Play(Setting(window.id(), mode));
    EXPECT_EQ(renderer, info->renderer.get());
    // Back to grey, so that red left by mode 0 cannot satisfy the check for mode 1.
    window.Fill(0, 0, 320, 240, kGrey);
    // The frame is delivered on this thread and the pixel is read without waiting, so the renderer
    // has to finish drawing before OnFrame returns.
    sink_->OnFrame(RedFrame());
    PinGlDrivers();
    EXPECT_TRUE(ColourNear(kRed, ReadPixel(window.id(), 160, 120)));
  }
  // Takes away the renderer left by mode 1. The grey pixel after one more frame shows that the
  // sink no longer reaches the window.
  track_.Play(Setting(window.id(), 3));
  EXPECT_FALSE(info->renderer);
  EXPECT_EQ(nullptr, info->render_callback);
  window.Fill(0, 0, 320, 240, kGrey);
  sink_->OnFrame(RedFrame());
  EXPECT_TRUE(ColourNear(kGrey, ReadPixel(window.id(), 160, 120)));
}

TEST_F(RemotePlayTest, ReplacingTheRendererWhileFramesArriveIsSafe) {
  TestWindow window(0, 0, 320, 240, kGrey);
  track_.Play(Setting(window.id(), 1));
  std::atomic<bool> stop{false};
  std::thread decoder([&] {
    const webrtc::VideoFrame frame = RedFrame();
    while (!stop)
      sink_->OnFrame(frame);
  });
  // Each pass changes the mode: i = 0 replaces the mode 1 renderer made above, and i = 19 ends on
  // mode 1, so a renderer must be left at the end.
  for (int i = 0; i < 20; ++i)
    track_.Play(Setting(window.id(), i % 2));
  stop = true;
  // The thread uses stop by reference and the fixture's sink, so it has to end before either goes.
  decoder.join();
  EXPECT_TRUE(internal_->GetTrackInfo()->renderer);
}

}  // namespace
}  // namespace test
}  // namespace zelvo
