// Screen and window capture of test windows with known content on an Xvfb
// server that the test starts: the kit's desktop capturers and the screen
// capturer of a screen track.

#include <unistd.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "libyuv/convert_argb.h"
#include "modules/desktop_capture/desktop_and_cursor_composer.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "rtc_base/ref_counted_object.h"
#include "src/sdk/linux/media/screen_capture.h"
#include "system_wrappers/include/field_trial.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/fixtures/test_pictures.h"
#include "tests/gui/xvfb_environment.h"

namespace zelvo {
namespace test {
namespace {

using webrtc::DesktopCapturer;
using webrtc::DesktopFrame;

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of it and sets it up ahead of the first test; it must not be deleted
// here.
const auto* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

// Keeps the last result of a capturer.
class CaptureResult : public DesktopCapturer::Callback {
 public:
  // Each call replaces both the result and the frame, so a failure reported without a frame also
  // drops the earlier picture. Tests therefore check the result before they look at the frame.
  void OnCaptureResult(DesktopCapturer::Result result,
                       std::unique_ptr<DesktopFrame> frame) override {
    result_ = result;
    frame_ = std::move(frame);
  }
  DesktopCapturer::Result result() const { return result_; }
  DesktopFrame* frame() const { return frame_.get(); }

 private:
  // Starts as an error, so that a check for SUCCESS cannot pass before a capturer has reported
  // anything.
  DesktopCapturer::Result result_ = DesktopCapturer::Result::ERROR_PERMANENT;
  std::unique_ptr<DesktopFrame> frame_;
};

// Reads four-byte pixels stored as B, G, R and an unused byte, and returns 0xRRGGBB: the bytes 00
// 00 FF xx give 0xFF0000. Rows are found by the stride, as they may be padded. The position counts
// from the frame's own corner, not the screen's, and must lie inside the frame.
uint32_t FramePixel(const DesktopFrame& frame, int x, int y) {
  const uint8_t* pixel = frame.data() + y * frame.stride() + x * 4;
  return (pixel[2] << 16) | (pixel[1] << 8) | pixel[0];
}

// A window of two halves, red on the left and blue on the right.
std::unique_ptr<TestWindow> HalvesWindow(int x, int y, int width, int height) {
  auto window = std::make_unique<TestWindow>(x, y, width, height, kRed);
  // The right half takes the odd column: a width of 5 gives 2 red and 3 blue columns.
  window->Fill(width / 2, 0, width - width / 2, height, kBlue);
  window->SetTitle("halves");
  return window;
}

// Xlib buffers requests, so XSync waits until the server has handled the move; otherwise a capture
// that follows could still find the pointer at its old place.
void WarpPointer(int x, int y) {
  Display* display = XvfbEnvironment::display();
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
}

class DesktopCaptureTest : public ::testing::Test {
 protected:
  // Field trials are global to the process. Clearing them here, which also happens after a failed
  // assertion, keeps the switch set by one test out of the next.
  void TearDown() override {
    webrtc::field_trial::InitFieldTrialsFromString(nullptr);
  }
};

// Later windows lie above earlier ones, so the expected order is the reverse of creation. Of the
// five windows, the one without a title and the excluded one drop out, which leaves three.
TEST_F(DesktopCaptureTest, ListsShownTitledWindowsButNotExcluded) {
  TestWindow alpha(10, 10, 100, 100, kRed);
  alpha.SetTitle("alpha");
  TestWindow beta(50, 50, 100, 100, kGreen);
  beta.SetTitle("beta");
  TestWindow own(90, 90, 100, 100, kBlue);
  own.SetTitle("own preview");
  own.SetPid(getpid());
  TestWindow untitled(120, 120, 50, 50, kWhite);
  TestWindow excluded(140, 140, 50, 50, kWhite);
  excluded.SetTitle("excluded");

  std::unique_ptr<DesktopCapturer> capturer =
      DesktopCapturer::CreateWindowCapturer(
          webrtc::DesktopCaptureOptions::CreateDefault());
  ASSERT_TRUE(capturer);
  capturer->SetExcludedWindow(excluded.id());
  DesktopCapturer::SourceList windows;
  ASSERT_TRUE(capturer->GetSourceList(&windows));
  // Top-most first; a window of this process is listed like any other.
  ASSERT_EQ(3u, windows.size());
  EXPECT_EQ(static_cast<DesktopCapturer::SourceId>(own.id()), windows[0].id);
  EXPECT_EQ("own preview", windows[0].title);
  EXPECT_EQ(static_cast<DesktopCapturer::SourceId>(beta.id()), windows[1].id);
  EXPECT_EQ("beta", windows[1].title);
  EXPECT_EQ(static_cast<DesktopCapturer::SourceId>(alpha.id()), windows[2].id);
  EXPECT_EQ("alpha", windows[2].title);
}

TEST_F(DesktopCaptureTest, CapturesTheScreenWithItsCursor) {
  auto window = HalvesWindow(100, 100, 200, 100);
  // Keeps the cursor off the window, whose pixels are compared exactly, and on the black root,
  // where any drawn pixel stands out.
  WarpPointer(600, 600);
  std::unique_ptr<DesktopCapturer> screen =
      DesktopCapturer::CreateScreenCapturer(
          webrtc::DesktopCaptureOptions::CreateDefault());
  ASSERT_TRUE(screen);
  DesktopCapturer::SourceList screens;
  ASSERT_TRUE(screen->GetSourceList(&screens));
  ASSERT_EQ(1u, screens.size());
  EXPECT_EQ(0, screens[0].id);
  ASSERT_TRUE(screen->SelectSource(0));
  // Refused because the list holds only id 0. The capture below also shows that the failed call
  // leaves the earlier selection in force.
  EXPECT_FALSE(screen->SelectSource(1));

  // The composer takes the capturer over, so the source has to be selected before this point;
  // `screen` is empty afterwards.
  webrtc::DesktopAndCursorComposer composer(
      std::move(screen), webrtc::DesktopCaptureOptions::CreateDefault());
  CaptureResult result;
  composer.Start(&result);
  composer.CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, result.result());
  const DesktopFrame& frame = *result.frame();
  EXPECT_EQ(1280, frame.width());
  EXPECT_EQ(800, frame.height());
  // The window covers x from 100 to 299 and changes colour at 200, so x = 150 is red and x = 250
  // blue, while (50, 50) is bare root.
  EXPECT_EQ(kRed, FramePixel(frame, 150, 150));
  EXPECT_EQ(kBlue, FramePixel(frame, 250, 150));
  EXPECT_EQ(kBlack, FramePixel(frame, 50, 50));
  // Something of the cursor is drawn next to its position on the black root.
  bool cursor_drawn = false;
  // The shape of the cursor and its offset from the pointer are not assumed: any pixel that is not
  // black in the 32 by 32 box around (600, 600) will do.
  for (int y = 584; y < 616 && !cursor_drawn; ++y) {
    for (int x = 584; x < 616 && !cursor_drawn; ++x)
      cursor_drawn = FramePixel(frame, x, y) != kBlack;
  }
  EXPECT_TRUE(cursor_drawn);
}

TEST_F(DesktopCaptureTest, CapturesACoveredWindowAndFollowsMoveAndResize) {
  auto window = HalvesWindow(100, 100, 200, 120);
  // Another window over half of it does not show in the capture.
  TestWindow cover(150, 100, 200, 200, kGreen);
  // Near the corner of the 1280 by 800 screen, clear of both windows.
  WarpPointer(1200, 780);
  std::unique_ptr<DesktopCapturer> capturer =
      DesktopCapturer::CreateWindowCapturer(
          webrtc::DesktopCaptureOptions::CreateDefault());
  ASSERT_TRUE(capturer);
  ASSERT_TRUE(capturer->SelectSource(window->id()));
  // Redirection repaints the window with its background, as an application
  // would then draw its content again.
  window->Fill(100, 0, 100, 120, kBlue);
  CaptureResult result;
  capturer->Start(&result);
  capturer->CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, result.result());
  EXPECT_EQ(200, result.frame()->width());
  EXPECT_EQ(120, result.frame()->height());
  EXPECT_EQ(100, result.frame()->left());
  // Frame pixel (60, 60) is screen pixel (160, 160) and (160, 60) is (260, 160). Both lie beneath
  // the green window, so reading red and blue proves that the covered content was captured.
  EXPECT_EQ(kRed, FramePixel(*result.frame(), 60, 60));
  EXPECT_EQ(kBlue, FramePixel(*result.frame(), 160, 60));

  // The capturer keeps running with its old selection, so the next frame has to pick up the new
  // place and size by itself. The fill comes after the resize so that it also paints the added
  // area.
  window->MoveResize(400, 300, 300, 160);
  window->Fill(0, 0, 300, 160, kWhite);
  capturer->CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, result.result());
  EXPECT_EQ(300, result.frame()->width());
  EXPECT_EQ(160, result.frame()->height());
  EXPECT_EQ(400, result.frame()->left());
  EXPECT_EQ(300, result.frame()->top());
  // This point lies outside the former 200 by 120 area, so it can only come from the enlarged
  // window.
  EXPECT_EQ(kWhite, FramePixel(*result.frame(), 250, 150));

  window->Destroy();
  capturer->CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::ERROR_PERMANENT, result.result());
  // A second attempt checks that the error lasts and is not just reported once.
  capturer->CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::ERROR_PERMANENT, result.result());
}

// With the switch on, a frame arrives only when the window has changed. The results tell the cases
// apart: temporary means that the window is still there but has nothing new, permanent that
// nothing is selected or the window is gone.
TEST_F(DesktopCaptureTest, SwitchSelectsTheCapturerOfChangedFramesOnly) {
  // Set before the capturer is created, because the switch decides which kind is made. The text is
  // a name and a value, each closed by a slash.
  webrtc::field_trial::InitFieldTrialsFromString(
      "ZVRTC-EnableD3dCapturer/Enabled/");
  auto window = HalvesWindow(100, 100, 200, 120);
  std::unique_ptr<DesktopCapturer> capturer =
      DesktopCapturer::CreateWindowCapturer(
          webrtc::DesktopCaptureOptions::CreateDefault());
  ASSERT_TRUE(capturer);
  CaptureResult result;
  capturer->Start(&result);
  capturer->CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::ERROR_PERMANENT, result.result())
      << "nothing selected";
  ASSERT_TRUE(capturer->SelectSource(window->id()));
  capturer->CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, result.result());
  EXPECT_EQ(DesktopCapturer::kDamageWindowCapturerId,
            result.frame()->capturer_id());
  capturer->CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::ERROR_TEMPORARY, result.result())
      << "unchanged";
  // A small change is enough to end the unchanged state, and the sampled pixel (10, 10) lies
  // inside it.
  window->Fill(0, 0, 20, 20, kGreen);
  capturer->CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, result.result());
  EXPECT_EQ(kGreen, FramePixel(*result.frame(), 10, 10));
  window->Destroy();
  capturer->CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::ERROR_PERMANENT, result.result());
}

// The tests pass `is_screen` values that contradict the id on purpose, so it is the id that must
// decide what is captured.
ScreenCaptureSettings Settings(int64_t source_id, bool is_screen) {
  ScreenCaptureSettings settings;
  settings.source_id = source_id;
  settings.frame_rate = 30;
  settings.is_screen = is_screen;
  return settings;
}

TEST_F(DesktopCaptureTest, ScreenTrackDeliversCroppedWindowFrames) {
  auto window = HalvesWindow(100, 100, 200, 120);
  WarpPointer(1200, 780);
  rtc::scoped_refptr<ScreenCapture> capture =
      new rtc::RefCountedObject<ScreenCapture>("screen-1");
  FrameRecorder source;
  FrameRecorder listener;
  capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  capture->SetVideoFrameListener("user", "track", &listener);
  // Given as a screen, but the id is a window's.
  capture->SetCaptureConfig(Settings(window->id(), true));
  // The crop is relative to the window and selects exactly its blue right half, x from 100 to 199.
  // Pixel (50, 60) of a delivered frame is thus pixel (150, 60) of the window.
  capture->StartCrop(100, 0, 100, 120);
  capture->StartCapture();
  ASSERT_TRUE(source.WaitForFrames(1));
  // Drawn again after the capture redirected the window.
  window->Fill(100, 0, 100, 120, kBlue);
  // A frame already under way may still show the content from before the fill. Waiting for two
  // more than have arrived so far makes the last one a frame captured after it.
  ASSERT_TRUE(source.WaitForFrames(source.frames().size() + 2));
  ASSERT_TRUE(listener.WaitForListenerFrames(1));
  // The recorders are declared after the capture and so are destroyed before it; frames must have
  // stopped by the time the test ends.
  capture->StopCapture();
  const std::vector<FrameRecorder::Frame> frames = source.frames();
  EXPECT_EQ(100, frames.back().buffer->width());
  EXPECT_EQ(120, frames.back().buffer->height());
  EXPECT_TRUE(ColourNear(kBlue, PixelColour(*frames.back().buffer, 50, 60)));
  EXPECT_GT(frames.back().timestamp_us, frames.front().timestamp_us);
  // The listener is a separate path from the track source, and it must get the cropped width as
  // well.
  EXPECT_EQ(100, listener.listener_frames()[0].width);
  capture->SetVideoFrameListener("", "", nullptr);
}

TEST_F(DesktopCaptureTest, ScreenTrackOfAScreenIdCapturesTheScreen) {
  auto window = HalvesWindow(0, 0, 200, 120);
  rtc::scoped_refptr<ScreenCapture> capture =
      new rtc::RefCountedObject<ScreenCapture>("screen-2");
  FrameRecorder source;
  capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  // The reverse of the test before: id 0 is the screen although the flag says otherwise, and the
  // width of 1280 below confirms that the whole screen was captured.
  capture->SetCaptureConfig(Settings(0, false));
  capture->StartCapture();
  // Started twice: the thread and capturer are made anew.
  capture->StartCapture();
  ASSERT_TRUE(source.WaitForFrames(2));
  capture->StopCapture();
  EXPECT_FALSE(capture->running());
  const std::vector<FrameRecorder::Frame> frames = source.frames();
  EXPECT_EQ(1280, frames.back().buffer->width());
  EXPECT_TRUE(ColourNear(kRed, PixelColour(*frames.back().buffer, 50, 50)));
}

TEST_F(DesktopCaptureTest, ScreenTrackWithTheSwitchDrawsNoCursor) {
  webrtc::field_trial::InitFieldTrialsFromString(
      "ZVRTC-EnableD3dCapturer/Enabled/");
  auto window = std::make_unique<TestWindow>(100, 100, 200, 200, kWhite);
  window->SetTitle("white");
  WarpPointer(200, 200);
  // The field trial stays on in both passes; only the capture's own setting changes, so the
  // difference in the picture comes from that setting.
  for (bool graphics_capture : {false, true}) {
    SCOPED_TRACE(graphics_capture ? "switch on" : "switch off");
    rtc::scoped_refptr<ScreenCapture> capture =
        new rtc::RefCountedObject<ScreenCapture>("screen-3");
    FrameRecorder source;
    capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
    capture->SetWindowGraphicsCaptureEnabled(graphics_capture);
    capture->SetCaptureConfig(Settings(window->id(), false));
    capture->StartCapture();
    ASSERT_TRUE(source.WaitForFrames(1));
    capture->StopCapture();
    const FrameRecorder::Frame frame = source.frames()[0];
    bool all_white = true;
    // The pointer at (200, 200) on the screen is (100, 100) in the window, which starts at (100,
    // 100). The box from 84 to 115 surrounds that point.
    for (int y = 84; y < 116; ++y) {
      for (int x = 84; x < 116; ++x)
        all_white &= ColourNear(kWhite, PixelColour(*frame.buffer, x, y));
    }
    // Checks both directions: with the setting on the box has to be plain white, and with it off
    // something must be drawn there, which shows that the test can see a cursor at all.
    EXPECT_EQ(graphics_capture, all_white);
  }
}

TEST(ScreenCaptureIntervalTest, FollowsTheFrameRate) {
  // A rate of 0 must not lead to a division by zero; it gives 40 ms, the interval of 25 frames a
  // second.
  EXPECT_EQ(40, ScreenCapture::CaptureIntervalMs(0));
  // The fraction is dropped: 1000 / 15 is 66.7 and gives 66.
  EXPECT_EQ(66, ScreenCapture::CaptureIntervalMs(15));
  EXPECT_EQ(33, ScreenCapture::CaptureIntervalMs(30));
  EXPECT_EQ(1, ScreenCapture::CaptureIntervalMs(1000));
  // Above 1000 frames a second the whole-millisecond interval becomes 0, so users of the value
  // have to cope with no wait at all.
  EXPECT_EQ(0, ScreenCapture::CaptureIntervalMs(5000));
}

}  // namespace
}  // namespace test
}  // namespace zelvo
