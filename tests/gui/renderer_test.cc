// The OpenGL and X11 image renderers, drawing into windows of an Xvfb server
// that the test starts; what they drew is read back from the server.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "api/video/video_frame.h"
#include "gtest/gtest.h"
#include "src/sdk/linux/media/media_creators.h"
#include "tests/fixtures/test_pictures.h"
#include "tests/gui/gl_driver_pin.h"
#include "tests/gui/xvfb_environment.h"

namespace zelvo {
namespace test {
namespace {

constexpr uint32_t kGrey = 0x808080;

const auto* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

// One renderer under test. The factory lets each test make a fresh instance, and the name becomes
// part of the test's name.
struct RendererKind {
  const char* name;
  std::function<rtc::scoped_refptr<RenderInterface>()> create;
};

// 640 x 480 quadrants with a yellow band over the top 40 rows, which a crop
// to the window's aspect ratio cuts away.
webrtc::VideoFrame BandedFrame(webrtc::VideoRotation rotation) {
  rtc::scoped_refptr<webrtc::I420Buffer> picture =
      MakePicture(640, 480, [](int x, int y) {
        // Tested before the quadrants, so the band covers both upper ones. Window row 20 tells
        // crop from stretch: stretched it is frame row 19, yellow; cropped it is 80 + 20 * 320 /
        // 500 = 92, red or green.
        if (y < 40)
          return kYellow;
        if (y < 240)
          return x < 320 ? kRed : kGreen;
        return x < 320 ? kBlue : kWhite;
      });
  return webrtc::VideoFrame::Builder()
      .set_video_frame_buffer(picture)
      .set_rotation(rotation)
      .set_timestamp_us(1)
      .build();
}

// render_mode is left alone, because the factory in RendererKind has already chosen the renderer.
ZVVideoRenderSetting Setting(Window window,
                             int fill_mode,
                             int rotation,
                             bool mirror) {
  ZVVideoRenderSetting setting;
  setting.window = window;
  setting.fill_mode = fill_mode;
  setting.rotation = rotation;
  setting.mirror = mirror;
  return setting;
}

// A point in window pixels, not frame pixels, and the colour expected there. In the "fit" case
// (268, 150) lies 100 pixels into the 664 wide picture: frame column 96, row 144, which is red.
// Mirrored, the same point falls in the right half and is green.
struct Probe {
  int x;
  int y;
  uint32_t colour;
};

// rotation and mirror go into the render setting, while frame_rotation travels with the frame
// itself; the two rotations add up.
struct DrawCase {
  const char* name;
  int fill_mode;
  int rotation;
  webrtc::VideoRotation frame_rotation;
  bool mirror;
  std::vector<Probe> probes;
};

// In a 1000 x 500 window a 640 x 480 frame is fitted as 664 x 500 at x = 168,
// or cropped to 640 x 320 from y = 80 and stretched over the window.
const DrawCase kDrawCases[] = {
    {"fit",
     1,
     0,
     webrtc::kVideoRotation_0,
     false,
     {{50, 250, kBlack},
      {950, 250, kBlack},
      {268, 20, kYellow},
      {268, 150, kRed},
      {732, 150, kGreen},
      {268, 400, kBlue},
      {732, 400, kWhite}}},
    {"crop",
     0,
     0,
     webrtc::kVideoRotation_0,
     false,
     {{50, 20, kRed}, {950, 20, kGreen}, {50, 480, kBlue}, {950, 480, kWhite}}},
    {"stretch",
     2,
     0,
     webrtc::kVideoRotation_0,
     false,
     {{50, 20, kYellow},
      {50, 150, kRed},
      {950, 150, kGreen},
      {950, 400, kWhite}}},
    {"mirror",
     1,
     0,
     webrtc::kVideoRotation_0,
     true,
     {{268, 150, kGreen}, {732, 150, kRed}, {268, 400, kWhite}}},
    // Turned clockwise to 480 x 640, fitted as 372 x 500 at x = 314.
    {"rotation 90",
     1,
     90,
     webrtc::kVideoRotation_0,
     false,
     {{200, 250, kBlack},
      {354, 150, kBlue},
      {614, 150, kRed},
      {354, 450, kWhite},
      {670, 250, kYellow}}},
    // The frame's own rotation comes first: 90 + 90 shows it upside down.
    {"frame and setting rotation",
     1,
     90,
     webrtc::kVideoRotation_90,
     false,
     {{268, 150, kWhite},
      {732, 150, kBlue},
      {268, 400, kGreen},
      {732, 490, kYellow}}},
    {"unknown fill mode fits",
     7,
     0,
     webrtc::kVideoRotation_0,
     false,
     {{50, 250, kBlack}, {268, 150, kRed}}},
};

class RendererTest : public ::testing::TestWithParam<RendererKind> {};

TEST_P(RendererTest, DrawsEveryFillModeRotationAndMirror) {
  for (const DrawCase& draw : kDrawCases) {
    SCOPED_TRACE(draw.name);
    // A new window and renderer for each case, so nothing carries over. No probe expects grey, so
    // a pixel the renderer left untouched fails, the black bars included.
    TestWindow window(0, 0, 1000, 500, kGrey);
    rtc::scoped_refptr<RenderInterface> render = GetParam().create();
    render->SetRenderWindow(
        Setting(window.id(), draw.fill_mode, draw.rotation, draw.mirror));
    render->OnVideoFrame("local", BandedFrame(draw.frame_rotation));
    // Has to come before render is released at the end of this pass, as the driver may be unloaded
    // with the last GL context.
    PinGlDrivers();
    for (const Probe& probe : draw.probes) {
      const uint32_t seen = ReadPixel(window.id(), probe.x, probe.y);
      EXPECT_TRUE(ColourNear(seen, probe.colour))
          << "at " << probe.x << "," << probe.y << ": " << ColourText(seen)
          << " instead of " << ColourText(probe.colour);
    }
  }
}

TEST_P(RendererTest, DrawsNothingWithoutWindowOrRoom) {
  // The fitted sizes expected in these tests are multiples of four, such as 372 where the exact
  // width is 375, so a side of 3 leaves nothing to draw on.
  TestWindow tiny(0, 0, 3, 3, kGrey);
  rtc::scoped_refptr<RenderInterface> render = GetParam().create();
  // No window yet.
  render->OnVideoFrame("local", BandedFrame(webrtc::kVideoRotation_0));
  // A client area that rounds down to nothing.
  render->SetRenderWindow(Setting(tiny.id(), 1, 0, false));
  render->OnVideoFrame("local", BandedFrame(webrtc::kVideoRotation_0));
  EXPECT_TRUE(ColourNear(ReadPixel(tiny.id(), 1, 1), kGrey));
}

TEST_P(RendererTest, FollowsResizeAndKeepsPreviousSetting) {
  TestWindow window(0, 0, 1000, 500, kGrey);
  rtc::scoped_refptr<RenderInterface> render = GetParam().create();
  const ZVVideoRenderSetting setting = Setting(window.id(), 1, 0, false);
  render->SetRenderWindow(setting);
  render->OnVideoFrame("local", BandedFrame(webrtc::kVideoRotation_0));
  EXPECT_EQ(window.id(), render->previous_setting().window);
  // 600 x 900 is taller than the frame: 600 x 448 centred at y = 226.
  window.MoveResize(0, 0, 600, 900);
  // SetRenderWindow is not called again, so the renderer has to notice the new size by itself
  // while drawing.
  render->OnVideoFrame("local", BandedFrame(webrtc::kVideoRotation_0));
  EXPECT_TRUE(ColourNear(ReadPixel(window.id(), 300, 100), kBlack));
  // Row 300 is 74 rows into the picture, frame row 79: below the yellow band and still in the
  // upper half, hence red. Row 100 above lies in the bar over the picture.
  EXPECT_TRUE(ColourNear(ReadPixel(window.id(), 100, 300), kRed));
  EXPECT_TRUE(ColourNear(ReadPixel(window.id(), 500, 600), kWhite));
}

TEST_P(RendererTest, SurvivesItsWindowBeingDestroyedWhileRendering) {
  auto window = std::make_unique<TestWindow>(0, 0, 640, 480, kGrey);
  TestWindow next(0, 0, 640, 480, kGrey);
  rtc::scoped_refptr<RenderInterface> render = GetParam().create();
  render->SetRenderWindow(Setting(window->id(), 2, 0, false));
  std::atomic<int> frames{0};
  std::atomic<bool> stop{false};
  std::thread source([&] {
    const webrtc::VideoFrame frame = BandedFrame(webrtc::kVideoRotation_0);
    while (!stop) {
      render->OnVideoFrame("remote", frame);
      ++frames;
    }
  });
  // Counts finished OnVideoFrame calls. The first one counted may have begun before the wait did,
  // so a count of 3 guarantees at least two frames drawn wholly after the preceding step.
  auto wait_frames = [&](int count) {
    const int target = frames + count;
    while (frames < target)
      std::this_thread::yield();
  };
  wait_frames(3);
  // The renderer still holds the id of this window, and the next frames are drawn to a window the
  // server no longer has.
  window->Destroy();
  wait_frames(5);
  // Runs while the source thread is inside or between OnVideoFrame calls, so the renderer has to
  // cope with a window change from another thread.
  render->SetRenderWindow(Setting(next.id(), 2, 0, false));
  wait_frames(3);
  stop = true;
  source.join();
  // With the source joined, nothing draws any more. The frame and window are both 640 x 480, so
  // (100, 200) is the same pixel in each: red.
  EXPECT_TRUE(ColourNear(ReadPixel(next.id(), 100, 200), kRed));
}

INSTANTIATE_TEST_SUITE_P(
    Renderers,
    RendererTest,
    ::testing::Values(RendererKind{"OpenGL", [] { return CreateGlRender(); }},
                      RendererKind{"XImage", [] { return CreateXRender(); }}),
    [](const ::testing::TestParamInfo<RendererKind>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the names must differ,
      // so a new RendererKind needs a name without spaces.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace test
}  // namespace zelvo
