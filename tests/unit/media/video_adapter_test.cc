/*
 * Feeds VideoAdapter with input sizes and timestamps and checks which frames it keeps and how it
 * crops and scales them. RequestFormat sets the application's limits, OnResolutionFramerateRequest
 * adds those of the sinks, and Adapt runs one frame against both. The adapter carries limits and
 * frame rate state from call to call, so table rows start with a new one. Time is an argument, so
 * no test waits on a clock.
 */
#include "media/base/video_adapter.h"

#include <limits>
#include <utility>

#include "absl/types/optional.h"
#include "gtest/gtest.h"

namespace cricket {
namespace {

constexpr int64_t kNanosPerMs = 1000000;

// Result of one Adapt call. The sizes start at 0 and are compared only for kept frames.
struct Output {
  bool kept;
  int cropped_width;
  int cropped_height;
  int out_width;
  int out_height;
};

Output Adapt(VideoAdapter* adapter, int width, int height, int64_t time_ns) {
  Output out = {false, 0, 0, 0, 0};
  out.kept = adapter->AdaptFrameResolution(
      width, height, time_ns, &out.cropped_width, &out.cropped_height,
      &out.out_width, &out.out_height);
  return out;
}

// Requests as the video track source makes them from (width, height, fps).
void RequestFormat(VideoAdapter* adapter, int width, int height, int fps) {
  // One size serves both orientations: 640 x 360 gives the landscape ratio 640:360 and the
  // portrait ratio 360:640, each with the same limit of 230400 pixels.
  const int long_side = std::max(width, height);
  const int short_side = std::min(width, height);
  absl::optional<std::pair<int, int>> landscape;
  absl::optional<std::pair<int, int>> portrait;
  // For a size of 0 x 0 both ratios stay unset and the pixel limit is 0, which drops the frames.
  if (width > 0 && height > 0) {
    landscape = std::make_pair(long_side, short_side);
    portrait = std::make_pair(short_side, long_side);
  }
  adapter->OnOutputFormatRequest(landscape, long_side * short_side, portrait,
                                 long_side * short_side, fps);
}

TEST(VideoAdapterTest, OutputFormatRequests) {
  struct Case {
    const char* name;
    int request_width, request_height, request_fps;
    int in_width, in_height;
    bool kept;
    int cropped_width, cropped_height, out_width, out_height;
  };
  // Cropping to the requested ratio comes before scaling to the pixel limit. A 640 x 480 input
  // asked for 640 x 360 loses 120 rows and is not scaled, while 1280 x 720 already has the ratio
  // and is only halved.
  const Case cases[] = {
      {"no limit reached", 1280, 720, 30, 1280, 720, true, 1280, 720, 1280,
       720},
      {"half size", 640, 360, 30, 1280, 720, true, 1280, 720, 640, 360},
      {"three quarters", 960, 540, 30, 1280, 720, true, 1280, 720, 960, 540},
      {"crop 4:3 to 16:9", 640, 360, 30, 640, 480, true, 640, 360, 640, 360},
      {"portrait input uses portrait request", 640, 360, 30, 360, 640, true,
       360, 640, 360, 640},
      {"portrait input cropped", 640, 360, 30, 480, 640, true, 360, 640, 360,
       640},
      {"zero size drops", 0, 0, 15, 640, 480, false, 0, 0, 0, 0},
      {"zero fps drops", 640, 480, 0, 640, 480, false, 0, 0, 0, 0},
      {"odd input cropped and aligned to 2", 1280, 720, 30, 641, 481, true, 640,
       360, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument is the alignment of the output size; with 2, the 641 x 481 input comes out with
    // even sides.
    VideoAdapter adapter(2);
    RequestFormat(&adapter, c.request_width, c.request_height, c.request_fps);
    const Output out = Adapt(&adapter, c.in_width, c.in_height, 0);
    EXPECT_EQ(c.kept, out.kept);
    if (!c.kept)
      continue;
    EXPECT_EQ(c.cropped_width, out.cropped_width);
    EXPECT_EQ(c.cropped_height, out.cropped_height);
    EXPECT_EQ(c.out_width, out.out_width);
    EXPECT_EQ(c.out_height, out.out_height);
  }
}

TEST(VideoAdapterTest, UnsetRequestKeepsEverything) {
  VideoAdapter adapter;
  adapter.OnOutputFormatRequest(absl::nullopt, absl::nullopt, absl::nullopt,
                                absl::nullopt, absl::nullopt);
  // The frames are only 1 ms apart, so a leftover default rate limit would drop some of them.
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(Adapt(&adapter, 1920, 1080, i * kNanosPerMs).kept);
  EXPECT_EQ(10, adapter.frames_out());
}

TEST(VideoAdapterTest, FrameRateLimitKeepsEvenShare) {
  struct Case {
    int input_fps;
    int max_fps;
    int expected_per_second;
  };
  const Case cases[] = {
      {30, 15, 15}, {30, 30, 30}, {30, 10, 10}, {60, 25, 25}, {15, 30, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input_fps << " -> " << c.max_fps);
    VideoAdapter adapter;
    RequestFormat(&adapter, 1280, 720, c.max_fps);
    int kept = 0;
    // Two seconds; count the second one, when the schedule has settled.
    for (int i = 0; i < 2 * c.input_fps; ++i) {
      // Multiplying before dividing keeps rounding from adding up: at 30 fps frame 1 falls at
      // 33333333 ns and frame 30 at exactly one second.
      const int64_t time_ns = i * 1000 * kNanosPerMs / c.input_fps;
      const bool keep = Adapt(&adapter, 1280, 720, time_ns).kept;
      if (i >= c.input_fps && keep)
        ++kept;
    }
    // A limit above the input rate adds no frames: 15 fps with a limit of 30 stays at 15. The
    // tolerance of 1 covers a frame on the edge of the counted second.
    EXPECT_NEAR(c.expected_per_second, kept, 1);
  }
}

TEST(VideoAdapterTest, SinkWantsCombineWithFormatRequest) {
  VideoAdapter adapter(2);
  RequestFormat(&adapter, 1280, 720, 30);
  // The encoder asks for fewer pixels than the application allows.
  adapter.OnResolutionFramerateRequest(absl::nullopt, 640 * 360,
                                       std::numeric_limits<int>::max());
  // The format allows 921600 pixels and the sinks 230400. The smaller limit wins, so both sides
  // are halved.
  Output out = Adapt(&adapter, 1280, 720, 0);
  ASSERT_TRUE(out.kept);
  EXPECT_LE(out.out_width * out.out_height, 640 * 360);
  EXPECT_EQ(640, out.out_width);

  // A limit of 0 pixels drops the frame. At 40 ms it comes more than one 30 fps interval (about 33
  // ms) after the first, so the frame rate is not the cause.
  adapter.OnResolutionFramerateRequest(absl::nullopt, 0, 30);
  EXPECT_FALSE(Adapt(&adapter, 1280, 720, 40 * kNanosPerMs).kept);
}

// Sizes of zero or less are refused even though no limit has been requested.
TEST(VideoAdapterTest, BadInputSizesAreDropped) {
  VideoAdapter adapter;
  EXPECT_FALSE(Adapt(&adapter, 0, 480, 0).kept);
  EXPECT_FALSE(Adapt(&adapter, 640, -1, 0).kept);
}

}  // namespace
}  // namespace cricket
