/*
 * Checks how frames pushed by an application are validated, queued, converted and delivered.
 * PushVideoFrame() answers 0 or the error 10053, and accepted frames come out at a FrameRecorder
 * attached as listener, preview or track source. Frames pushed while capture is stopped wait for
 * StartCapture(), so tests can fill the queue first and then wait on the recorder. Small I420
 * frames filled with one luma value let a test tell which frame has arrived.
 */
#include "src/sdk/linux/media/custom_video_capture.h"

#include <chrono>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/ref_counted_object.h"
#include "rtc_base/time_utils.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/fixtures/test_pictures.h"

namespace zelvo {
namespace {

using Capture = rtc::scoped_refptr<CustomVideoCapture>;

Capture MakeCapture(const std::string& id = "custom-1") {
  return new rtc::RefCountedObject<CustomVideoCapture>(id);
}

// A 16 x 16 I420 frame whose luma carries `mark`.
std::vector<uint8_t> MarkedI420(uint8_t mark) {
  // 384 bytes: 256 of luma, then two 8 x 8 chroma planes of 64 each, left at the neutral 128 so
  // that the mark changes brightness only.
  std::vector<uint8_t> frame(16 * 16 * 3 / 2, 128);
  std::fill(frame.begin(), frame.begin() + 16 * 16, mark);
  return frame;
}

// Width and height are fixed at 16, so data has to come from MarkedI420() or have the same 384
// bytes.
int Push(CustomVideoCapture* capture,
         const std::vector<uint8_t>& data,
         uint64_t timestamp_us = 0) {
  return capture->PushVideoFrame(data.data(), data.size(), 16, 16, timestamp_us,
                                 CustomVideoCapture::kI420, 0, false);
}

// The size is what the caller claims, passed on as it stands; it need not be the length of the
// buffer behind it.
struct SizeCase {
  const char* name;
  int type;
  uint32_t width;
  uint32_t height;
  uint32_t size;
  int result;
};

// The good sizes follow from the format: 640 x 480 x 3 / 2 = 460800 for I420, 2 x 2 x 3 = 12 for
// RGB24, 2 x 2 x 2 = 8 for YUY2. For I420 at 3 x 3, 9 luma bytes and two 2 x 2 planes make 17,
// while 27 / 2 gives the refused 13.
const SizeCase kSizeCases[] = {
    {"I420 640x480", 1, 640, 480, 460800, 0},
    {"I420 one byte short", 1, 640, 480, 460799, 10053},
    {"RGB24 2x2", 3, 2, 2, 12, 0},
    {"YUY2 2x2", 9, 2, 2, 8, 0},
    {"type 2", 2, 2, 2, 8, 10053},
    // Odd sides: the chroma planes round up, so w x h x 3 / 2 is too short.
    {"I420 3x3", 1, 3, 3, 9 + 2 * 4, 0},
    {"I420 3x3 without the rounded chroma", 1, 3, 3, 13, 10053},
    // 65536 x 65536 x 3 / 2 wraps to 0 in 32 bits.
    {"I420 whose size wraps in 32 bits", 1, 65536, 65536, 0, 10053},
    {"RGB24 whose size wraps in 32 bits", 3, 0x55555556, 3, 2, 10053},
    {"zero width", 1, 0, 16, 0, 10053},
};

TEST(CustomVideoCaptureTest, ChecksEachFrameAgainstItsTypeAndSize) {
  Capture capture = MakeCapture();
  // As large as the biggest accepted case, so each frame that passes the check can be read in
  // full.
  std::vector<uint8_t> data(460800, 0);
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, capture->PushVideoFrame(data.data(), c.size, c.width,
                                                c.height, 0, c.type, 0, false));
  }
  // The claimed 12 bytes are right for a 2 x 2 RGB24 frame, which leaves the null data, and below
  // the empty id, as the reason for refusal.
  EXPECT_EQ(10053, capture->PushVideoFrame(nullptr, 12, 2, 2, 0, 3, 0, false));
  EXPECT_EQ(10053, MakeCapture("")->PushVideoFrame(data.data(), 12, 2, 2, 0, 3,
                                                   0, false));
}

TEST(CustomVideoCaptureTest, KeepsTheTenNewestFramesPushedBeforeStart) {
  Capture capture = MakeCapture();
  test::FrameRecorder recorder;
  capture->SetVideoFrameListener("user", "track", &recorder);
  // Marks run 10, 20, ... 110. The eleventh push succeeds too and drops the oldest frame, mark 10,
  // so the first one delivered carries 10 * (0 + 2) = 20.
  for (uint8_t i = 0; i < 11; ++i)
    ASSERT_EQ(0, Push(capture.get(), MarkedI420(10 * (i + 1))));
  capture->StartCapture();
  ASSERT_TRUE(recorder.WaitForListenerFrames(10));
  capture->StopCapture();
  const std::vector<test::FrameRecorder::ListenerFrame> frames =
      recorder.listener_frames();
  ASSERT_EQ(10u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(10 * (i + 2), frames[i].data[0]) << "frame " << i;
  // The recorder is destroyed before the capturer, being declared later, so it is detached here.
  capture->SetVideoFrameListener("", "", nullptr);
}

TEST(CustomVideoCaptureTest, ConvertsRgb24AndYuy2) {
  Capture capture = MakeCapture();
  test::FrameRecorder recorder;
  capture->SetVideoFrameCallback(&recorder, kFrameTargetPreview);
  capture->StartCapture();
  // Blue, green, red bytes per pixel: pure red.
  const std::vector<uint8_t> rgb24 = {0, 0, 255, 0, 0, 255,
                                      0, 0, 255, 0, 0, 255};
  ASSERT_EQ(0, capture->PushVideoFrame(rgb24.data(), rgb24.size(), 2, 2, 0,
                                       CustomVideoCapture::kRGB24, 0, false));
  // Y0 U Y1 V of white.
  const std::vector<uint8_t> yuy2 = {235, 128, 235, 128, 235, 128, 235, 128};
  ASSERT_EQ(0, capture->PushVideoFrame(yuy2.data(), yuy2.size(), 2, 2, 0,
                                       CustomVideoCapture::kYUY2, 0, false));
  ASSERT_TRUE(recorder.WaitForFrames(2));
  capture->StopCapture();
  const std::vector<test::FrameRecorder::Frame> frames = recorder.frames();
  EXPECT_TRUE(
      test::ColourNear(test::kRed, test::PixelColour(*frames[0].buffer, 1, 1)));
  EXPECT_TRUE(test::ColourNear(test::kWhite,
                               test::PixelColour(*frames[1].buffer, 1, 1)));
}

TEST(CustomVideoCaptureTest, StampsFramesWithTheirCaptureTime) {
  Capture capture = MakeCapture();
  test::FrameRecorder source;
  capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  const int64_t before_us = rtc::TimeMicros();
  ASSERT_EQ(0, Push(capture.get(), MarkedI420(1)));
  const int64_t after_us = rtc::TimeMicros();
  ASSERT_EQ(0, Push(capture.get(), MarkedI420(2), 123456789));
  // Starting only after both pushes puts delivery later than after_us, so a frame stamped on
  // delivery would fail the upper bound below.
  capture->StartCapture();
  ASSERT_TRUE(source.WaitForFrames(2));
  capture->StopCapture();
  const std::vector<test::FrameRecorder::Frame> frames = source.frames();
  // 0 means "now": the time of the push, not of the delivery.
  EXPECT_GE(frames[0].timestamp_us, before_us);
  EXPECT_LE(frames[0].timestamp_us, after_us);
  EXPECT_EQ(123456789, frames[1].timestamp_us);
}

TEST(CustomVideoCaptureTest, AppliesCropScaleAndMirror) {
  Capture capture = MakeCapture();
  test::FrameRecorder recorder;
  capture->SetVideoFrameListener("user", "track", &recorder);
  // The steps run in order: 8 x 8 is cut from the 16 x 16 frame and then enlarged to 32 x 32,
  // which gives 1536 bytes of I420.
  capture->StartCrop(0, 0, 8, 8);
  capture->StartScale(32, 32);
  capture->StartCapture();
  ASSERT_EQ(0, Push(capture.get(), MarkedI420(50)));
  ASSERT_TRUE(recorder.WaitForListenerFrames(1));
  capture->StopCapture();
  EXPECT_EQ(32, recorder.listener_frames()[0].width);
  EXPECT_EQ(32 * 32 * 3 / 2,
            static_cast<int>(recorder.listener_frames()[0].data.size()));
  capture->SetVideoFrameListener("", "", nullptr);
}

TEST(CustomVideoCaptureTest, DeliversThirtyFramesASecondForTenSeconds) {
  Capture capture = MakeCapture();
  test::FrameRecorder source;
  capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  capture->StartCapture();
  constexpr int kFrames = 300;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    // The application's own pacing at 30 frames a second.
    std::this_thread::sleep_until(start +
                                  std::chrono::microseconds(i * 1000000 / 30));
    // Stamps start at 1000 because 0 would be replaced by the current time. The mark has to fit a
    // byte and repeats after 250 frames; the stamp stays unique.
    ASSERT_EQ(0, Push(capture.get(), MarkedI420(i % 250), 1000 + i));
  }
  ASSERT_TRUE(source.WaitForFrames(kFrames));
  capture->StopCapture();
  const std::vector<test::FrameRecorder::Frame> frames = source.frames();
  ASSERT_EQ(static_cast<size_t>(kFrames), frames.size());
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(1000 + i, frames[i].timestamp_us) << "frame " << i;
    EXPECT_EQ(i % 250, frames[i].buffer->DataY()[0]) << "frame " << i;
  }
}

TEST(CustomVideoCaptureTest, RestartsAndStopsCleanly) {
  Capture capture = MakeCapture();
  test::FrameRecorder recorder;
  capture->SetVideoFrameCallback(&recorder, kFrameTargetPreview);
  capture->StartCapture();
  // Starting twice, and stopping twice below, must have no further effect.
  capture->StartCapture();
  EXPECT_TRUE(capture->running());
  ASSERT_EQ(0, Push(capture.get(), MarkedI420(1)));
  ASSERT_TRUE(recorder.WaitForFrames(1));
  capture->StopCapture();
  EXPECT_FALSE(capture->running());
  capture->StopCapture();
  // Pushed while stopped: waits for the next start.
  ASSERT_EQ(0, Push(capture.get(), MarkedI420(2)));
  capture->StartCapture();
  ASSERT_TRUE(recorder.WaitForFrames(2));
  // Capture is still running here, and the recorder goes out of scope before the capturer does.
  capture->SetVideoFrameCallback(nullptr, kFrameTargetPreview);
}

}  // namespace
}  // namespace zelvo
