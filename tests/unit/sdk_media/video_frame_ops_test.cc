/*
 * Checks picture geometry through tables of cases with results worked out by hand.
 * VideoFrameOps::Process() crops, scales and mirrors a frame and passes over a step whose values
 * break its rules, while CropFrame() and ScaleFrame() also report failure through an int and an
 * error line in the log. A picture of four coloured quarters lets one pixel show which part ended
 * up where. RenderLayout::Compute() places a frame in a window and returns false when nothing can
 * be drawn.
 */
#include "src/sdk/linux/media/video_frame_ops.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/logging.h"
#include "src/sdk/linux/media/render_layout.h"
#include "tests/fixtures/test_pictures.h"

namespace zelvo {
namespace {

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

// The expected size and the colour near the top-left corner together tell an applied step from an
// ignored one.
struct StepsCase {
  const char* name;
  VideoCaptureInterface::FrameProcessing steps;
  int width;
  int height;
  uint32_t top_left;
};

// Switches on one step and leaves the rest at their defaults, which the case "nothing" shows to be
// off.
VideoCaptureInterface::FrameProcessing Crop(int x, int y, int w, int h) {
  VideoCaptureInterface::FrameProcessing steps;
  steps.crop_on = true;
  steps.crop_x = x;
  steps.crop_y = y;
  steps.crop_width = w;
  steps.crop_height = h;
  return steps;
}

VideoCaptureInterface::FrameProcessing Scale(int w, int h) {
  VideoCaptureInterface::FrameProcessing steps;
  steps.scale_on = true;
  steps.scale_width = w;
  steps.scale_height = h;
  return steps;
}

VideoCaptureInterface::FrameProcessing Mirror() {
  VideoCaptureInterface::FrameProcessing steps;
  steps.mirror = true;
  return steps;
}

// White results only if the crop comes first. Mirrored first, the bottom-right quarter would be
// the blue one; scaled to 160 x 120 first, a crop at (320, 240) would lie outside the picture.
VideoCaptureInterface::FrameProcessing CropScaleMirror() {
  VideoCaptureInterface::FrameProcessing steps = Crop(320, 240, 320, 240);
  steps.scale_on = true;
  steps.scale_width = 160;
  steps.scale_height = 120;
  steps.mirror = true;
  return steps;
}

// A 640 x 480 picture in quadrants: red, green / blue, white.
const StepsCase kStepsCases[] = {
    {"nothing", {}, 640, 480, kRed},
    {"crop 4x4 at origin", Crop(0, 0, 4, 4), 4, 4, kRed},
    {"crop of the white quadrant", Crop(320, 240, 320, 240), 320, 240, kWhite},
    {"crop of width 6 ignored", Crop(0, 0, 6, 8), 640, 480, kRed},
    {"crop of height 2 ignored", Crop(0, 0, 8, 2), 640, 480, kRed},
    {"crop past the right edge ignored", Crop(340, 0, 320, 240), 640, 480,
     kRed},
    {"crop past the bottom ignored", Crop(0, 260, 320, 240), 640, 480, kRed},
    {"crop at a negative x ignored", Crop(-4, 0, 320, 240), 640, 480, kRed},
    {"empty crop ignored", Crop(0, 0, 0, 0), 640, 480, kRed},
    {"scale to 4x4 ignored", Scale(4, 4), 640, 480, kRed},
    {"scale to 8x8", Scale(8, 8), 8, 8, kRed},
    {"scale to 10x8 ignored", Scale(10, 8), 640, 480, kRed},
    {"mirror", Mirror(), 640, 480, kGreen},
    {"crop, scale and mirror in that order", CropScaleMirror(), 160, 120,
     kWhite},
};

// An ignored step leaves the full 640 x 480 picture: 340 + 320 = 660 passes the right edge and 260
// + 240 = 500 the bottom. Crop and scale have different limits, as 4 x 4 is fine for a crop but
// not for a scale. Mirroring brings the green top-right quarter to the left.
TEST(VideoFrameOpsTest, CropScaleAndMirrorFollowTheirRules) {
  const VideoFrameOps::Buffer source = test::MakeQuadrants(640, 480);
  for (const StepsCase& c : kStepsCases) {
    SCOPED_TRACE(c.name);
    const VideoFrameOps::Buffer result =
        VideoFrameOps::Process(source, c.steps);
    EXPECT_EQ(c.width, result->width());
    EXPECT_EQ(c.height, result->height());
    EXPECT_TRUE(test::ColourNear(test::PixelColour(*result, 1, 1), c.top_left))
        << test::ColourText(test::PixelColour(*result, 1, 1));
  }
}

// Keeps the error lines logged while it lives.
class ErrorLines : public rtc::LogSink {
 public:
  // Registers for LS_ERROR, so lines of lower severity do not disturb the counts. The logger keeps
  // a plain pointer, which is why the destructor has to take it back.
  ErrorLines() { rtc::LogMessage::AddLogToStream(this, rtc::LS_ERROR); }
  ~ErrorLines() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    lines.push_back(message);
  }
  std::vector<std::string> lines;
};

TEST(VideoFrameOpsTest, FailedStepsReturnTheSourceAndSayNo) {
  const VideoFrameOps::Buffer source = test::MakeQuadrants(64, 48);
  ErrorLines errors;
  // Starts at 1 so that the 0 checked below must have been written by the failing call.
  int ok = 1;
  EXPECT_EQ(source.get(),
            VideoFrameOps::CropFrame(source, 60, 0, 8, 8, &ok).get());
  EXPECT_EQ(0, ok);
  EXPECT_EQ(source.get(), VideoFrameOps::ScaleFrame(source, 0, 8, &ok).get());
  EXPECT_EQ(0, ok);
  ASSERT_EQ(2u, errors.lines.size());
  EXPECT_NE(std::string::npos, errors.lines[0].find("Failed to crop"));
  EXPECT_NE(std::string::npos, errors.lines[1].find("Failed to scale."));
  // A good crop must set ok back to 1 and log nothing further.
  VideoFrameOps::CropFrame(source, 4, 4, 8, 8, &ok);
  EXPECT_EQ(1, ok);
  EXPECT_EQ(2u, errors.lines.size());
}

TEST(VideoFrameOpsTest, RotationTurnsClockwise) {
  const VideoFrameOps::Buffer source = test::MakeQuadrants(64, 48);
  const VideoFrameOps::Buffer turned = VideoFrameOps::RotateFrame(source, 90);
  EXPECT_EQ(48, turned->width());
  EXPECT_EQ(64, turned->height());
  // The bottom-left quadrant comes to the top left.
  EXPECT_TRUE(test::ColourNear(test::PixelColour(*turned, 2, 2), kBlue));
  // 450 degrees is 90; an angle that is no quarter turn leaves the picture.
  EXPECT_EQ(48, VideoFrameOps::RotateFrame(source, 450)->width());
  // Reduced by full turns, 450 - 360 = 90, so the width above is again 48; for 45 the very same
  // buffer is returned.
  EXPECT_EQ(source.get(), VideoFrameOps::RotateFrame(source, 45).get());
}

struct LayoutCase {
  const char* name;
  int frame_width, frame_height, client_width, client_height, fill_mode;
  RenderLayout expected;
};

// Ten ints in a row, which the compiler cannot tell apart: target size, destination corner, source
// crop as corner and size, then the usable client area.
RenderLayout Layout(int tw,
                    int th,
                    int dx,
                    int dy,
                    int cx,
                    int cy,
                    int cw,
                    int ch,
                    int aw,
                    int ah) {
  RenderLayout layout;
  layout.target_width = tw;
  layout.target_height = th;
  layout.dest_x = dx;
  layout.dest_y = dy;
  layout.crop_x = cx;
  layout.crop_y = cy;
  layout.crop_width = cw;
  layout.crop_height = ch;
  layout.area_width = aw;
  layout.area_height = ah;
  return layout;
}

// Margins are halved: (1000 - 664) / 2 = 168. Cropping cuts the frame to the window's shape: at
// 2:1 a width of 640 leaves 320 rows, starting at (480 - 320) / 2 = 80. In the taller window 600 x
// 3/4 = 450 goes down to 448, with (900 - 448) / 2 = 226 above it, and cropping to 2:3 keeps 320
// columns from x = 160.
const LayoutCase kLayoutCases[] = {
    // 500 x 4/3 = 666.7, truncated to 666, rounded down to 664.
    {"fit, wider window", 640, 480, 1000, 500, 1,
     Layout(664, 500, 168, 0, 0, 0, 640, 480, 1000, 500)},
    {"crop, wider window", 640, 480, 1000, 500, 0,
     Layout(1000, 500, 0, 0, 0, 80, 640, 320, 1000, 500)},
    {"stretch", 640, 480, 1000, 500, 2,
     Layout(1000, 500, 0, 0, 0, 0, 640, 480, 1000, 500)},
    // The client area is used in multiples of 4, centred in the real one.
    {"odd client area", 640, 480, 1003, 501, 2,
     Layout(1000, 500, 1, 0, 0, 0, 640, 480, 1000, 500)},
    {"fit, taller window", 640, 480, 600, 900, 1,
     Layout(600, 448, 0, 226, 0, 0, 640, 480, 600, 900)},
    {"crop, taller window", 640, 480, 600, 900, 0,
     Layout(600, 900, 0, 0, 160, 0, 320, 480, 600, 900)},
    {"unknown mode fits", 640, 480, 1000, 500, 9,
     Layout(664, 500, 168, 0, 0, 0, 640, 480, 1000, 500)},
};

// Mode 0 crops, 1 fits and 2 stretches; an unknown mode has to behave like 1.
TEST(RenderLayoutTest, FitsCropsAndStretches) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.name);
    RenderLayout layout;
    ASSERT_TRUE(RenderLayout::Compute(c.frame_width, c.frame_height,
                                      c.client_width, c.client_height,
                                      c.fill_mode, &layout));
    EXPECT_EQ(c.expected.target_width, layout.target_width);
    EXPECT_EQ(c.expected.target_height, layout.target_height);
    EXPECT_EQ(c.expected.dest_x, layout.dest_x);
    EXPECT_EQ(c.expected.dest_y, layout.dest_y);
    EXPECT_EQ(c.expected.crop_x, layout.crop_x);
    EXPECT_EQ(c.expected.crop_y, layout.crop_y);
    EXPECT_EQ(c.expected.crop_width, layout.crop_width);
    EXPECT_EQ(c.expected.crop_height, layout.crop_height);
    EXPECT_EQ(c.expected.area_width, layout.area_width);
  }
}

TEST(RenderLayoutTest, NothingToDrawInsteadOfDividingByZero) {
  RenderLayout layout;
  EXPECT_FALSE(RenderLayout::Compute(640, 480, 0, 0, 1, &layout));
  // Window sides are rounded down to a multiple of 4, so 3 here and 2 in the next call both become
  // 0.
  EXPECT_FALSE(RenderLayout::Compute(640, 480, 3, 500, 0, &layout));
  EXPECT_FALSE(RenderLayout::Compute(640, 480, 500, 2, 2, &layout));
  EXPECT_FALSE(RenderLayout::Compute(0, 480, 500, 500, 1, &layout));
  // A very flat frame fitted into a small window leaves no rows.
  EXPECT_FALSE(RenderLayout::Compute(4000, 4, 40, 40, 1, &layout));
}

}  // namespace
}  // namespace zelvo
