/*
 * Tests the behaviour capturers inherit from VideoCaptureInterface, using TestCapturer to feed
 * frames in by hand. A delivered frame goes first to the listener as a packed block, then to the
 * preview, and last to the track source, which is asked through AdaptFrame and gets the frame only
 * if it accepts. The recording fakes append to one shared list of strings, so a single comparison
 * covers calls, arguments and order. PaddedFrame builds the input and PackedPicture works out the
 * expected bytes separately. The last test uses two more threads to check how clearing a listener
 * interacts with a running delivery.
 */
#include "src/common/video_capture_interface.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/ref_counted_object.h"
#include "src/common/i420_frame_packer.h"
#include "src/common/video_frame_callback.h"

namespace zelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The smallest capturer that can be created: start and stop only flip the running flag. Its id "5"
// is the one that shows up in the recorded calls, as in "preview frame 5".
class TestCapturer : public VideoCaptureInterface {
 public:
  TestCapturer() : VideoCaptureInterface("5") {}
  void StartCapture() override { set_running(true); }
  void StopCapture() override { set_running(false); }
  // Stands in for a capture device by handing a frame to DeliverFrame on the calling thread.
  void Deliver(const webrtc::VideoFrame& frame) { DeliverFrame(frame); }
};

rtc::scoped_refptr<TestCapturer> MakeCapturer() {
  return new rtc::RefCountedObject<TestCapturer>();
}

// Plays either the track source or the preview. The name passed in starts each recorded line,
// which tells the two apart in the shared list.
class RecordingTarget : public VideoFrameCallback {
 public:
  RecordingTarget(const std::string& name,
                  bool accept,
                  std::vector<std::string>* calls)
      : name_(name), accept_(accept), calls_(calls) {}
  bool AdaptFrame(const std::string& id,
                  int width,
                  int height,
                  int64_t time_us,
                  int* adapted_width,
                  int* adapted_height,
                  int* crop_width,
                  int* crop_height,
                  int* crop_x,
                  int* crop_y) override {
    calls_->push_back(name_ + " adapt " + id + " " + std::to_string(width) +
                      "x" + std::to_string(height) + " @" +
                      std::to_string(time_us));
    // The answer is fixed at construction. After false the capturer must not call OnVideoFrame on
    // this target.
    return accept_;
  }
  void OnVideoFrame(const std::string& id,
                    const webrtc::VideoFrame& frame) override {
    calls_->push_back(name_ + " frame " + id);
  }

 private:
  const std::string name_;
  const bool accept_;
  // Not owned and shared with the other recorders of a test, which is what puts their calls in one
  // order.
  std::vector<std::string>* const calls_;
};

class RecordingListener : public ZVVideoFrameListener {
 public:
  explicit RecordingListener(std::vector<std::string>* calls) : calls_(calls) {}
  void OnVideoFrame(const std::string& user_id,
                    const std::string& track_id,
                    const uint8_t* data,
                    int size,
                    int width,
                    int height,
                    int format) override {
    calls_->push_back("listener " + user_id + "/" + track_id + " " +
                      std::to_string(width) + "x" + std::to_string(height) +
                      " format " + std::to_string(format));
    // Copies the bytes during the call, so the test can compare them once the delivery has
    // returned.
    block.assign(data, data + size);
  }
  std::vector<uint8_t> block;

 private:
  std::vector<std::string>* const calls_;
};

// A frame whose rows are padded: its Y pointer with width x height x 3 / 2
// bytes is not the picture.
webrtc::VideoFrame PaddedFrame(int width, int height, int64_t time_us) {
  // Rounds up, so an odd width keeps its last column: 33 pixels need 17 chroma samples. The
  // strides below add 32 and 16 bytes of padding per row, giving 65 and 33 for that width.
  const int chroma_width = (width + 1) / 2;
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(
      width, height, width + 32, chroma_width + 16, chroma_width + 16);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x)
      buffer->MutableDataY()[row * buffer->StrideY() + x] = row + x;
  }
  // The planes start from 0, 100 and 200, so swapped planes do not match. In the 64x48 case V
  // peaks at 200 + 23 + 31 = 254, which still fits a byte.
  for (int row = 0; row < (height + 1) / 2; ++row) {
    for (int x = 0; x < chroma_width; ++x) {
      buffer->MutableDataU()[row * buffer->StrideU() + x] = 100 + row + x;
      buffer->MutableDataV()[row * buffer->StrideV() + x] = 200 + row + x;
    }
  }
  return webrtc::VideoFrame(buffer, webrtc::kVideoRotation_0, time_us);
}

// Builds the expected listener block: Y, then U, then V, with no padding between rows. For 33x17
// that is 561 + 153 + 153 = 867 bytes, where width x height x 3 / 2 would give only 841.
std::vector<uint8_t> PackedPicture(const webrtc::VideoFrame& frame) {
  rtc::scoped_refptr<webrtc::I420BufferInterface> i420 =
      frame.video_frame_buffer()->ToI420();
  std::vector<uint8_t> block;
  auto append = [&block](const uint8_t* plane, int stride, int width,
                         int rows) {
    // Takes width bytes from each row and then moves on by the stride, which is what leaves the
    // padding out.
    for (int row = 0; row < rows; ++row)
      block.insert(block.end(), plane + row * stride,
                   plane + row * stride + width);
  };
  const int chroma_width = (i420->width() + 1) / 2;
  const int chroma_height = (i420->height() + 1) / 2;
  append(i420->DataY(), i420->StrideY(), i420->width(), i420->height());
  append(i420->DataU(), i420->StrideU(), chroma_width, chroma_height);
  append(i420->DataV(), i420->StrideV(), chroma_width, chroma_height);
  return block;
}

// TestCapturer overrides none of the camera controls, so these answers are the defaults a capturer
// has until it supplies its own.
TEST(VideoCaptureInterfaceTest, NewCapturerAnswersNeutralValues) {
  rtc::scoped_refptr<TestCapturer> capturer = MakeCapturer();
  EXPECT_EQ(capturer->id(), "5");
  EXPECT_FALSE(capturer->running());
  EXPECT_EQ(capturer->GetFrameRate(), 0);
  EXPECT_TRUE(capturer->IsAutoFocusEnable());
  EXPECT_FALSE(capturer->IsScreenCaptureSupported());
  EXPECT_THAT(capturer->GetSupportZooms(), IsEmpty());
  EXPECT_EQ(capturer->GetCameraFacing(), 0);
  EXPECT_EQ(capturer->GetCameraOrientation(), 0);
  EXPECT_FALSE(capturer->TurnLightOn());
  EXPECT_FALSE(capturer->TurnLightOff());
  EXPECT_EQ(capturer->GetZoom(), 0.0f);
  EXPECT_EQ(capturer->GetSupportResolution(), 0);
  EXPECT_EQ(capturer->GetActiveResolution(), 0);
  EXPECT_EQ(capturer->GetCaptureFormat(), 0);
  const ZVFocusPoint focus = capturer->GetManualFocus();
  EXPECT_EQ(focus.x, 0.0f);
  EXPECT_EQ(focus.y, 0.0f);
  EXPECT_EQ(focus.width, 0);
  EXPECT_EQ(focus.height, 0);
  EXPECT_EQ(capturer->PushVideoFrame(nullptr, 0, 0, 0, 0, 1, 0, false), 0);
  EXPECT_FALSE(capturer->window_graphics_capture_enabled());
  EXPECT_EQ(capturer->frame_listener(), nullptr);
  EXPECT_EQ(capturer->track_source(), nullptr);
  EXPECT_EQ(capturer->preview_renderer(), nullptr);

  // Camera controls keep their neutral answers after being set.
  capturer->SetFrameRate(30);
  capturer->SetZoom(2.0f);
  capturer->SetAutoFocusEnable(false);
  capturer->SetManualFocus({0.5f, 0.5f, 10, 10});
  EXPECT_EQ(capturer->GetFrameRate(), 0);
  EXPECT_EQ(capturer->GetZoom(), 0.0f);
  EXPECT_TRUE(capturer->IsAutoFocusEnable());
  EXPECT_EQ(capturer->GetManualFocus().width, 0);
}

TEST(VideoCaptureInterfaceTest, FrameTargetsByKind) {
  std::vector<std::string> calls;
  RecordingTarget source("source", true, &calls);
  RecordingTarget preview("preview", true, &calls);
  RecordingTarget other("other", true, &calls);
  rtc::scoped_refptr<TestCapturer> capturer = MakeCapturer();

  capturer->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  capturer->SetVideoFrameCallback(&preview, kFrameTargetPreview);
  // A kind that is neither of the two constants must be ignored: the checks below still find
  // source and preview in their places.
  capturer->SetVideoFrameCallback(&other, 2);
  capturer->SetVideoFrameCallback(&other, -1);
  EXPECT_EQ(capturer->track_source(), &source);
  EXPECT_EQ(capturer->preview_renderer(), &preview);

  // A null callback empties the slot of the given kind and leaves the other slot alone.
  capturer->SetVideoFrameCallback(nullptr, kFrameTargetPreview);
  EXPECT_EQ(capturer->preview_renderer(), nullptr);
  EXPECT_EQ(capturer->track_source(), &source);
}

TEST(VideoCaptureInterfaceTest, CropScaleAndMirrorSettings) {
  rtc::scoped_refptr<TestCapturer> capturer = MakeCapturer();
  capturer->StartCrop(8, 8, 320, 240);
  capturer->StartScale(640, 360);
  capturer->SetMirror(true);
  // Held by value, so the effect of later calls shows only after asking again, as is done after
  // the two stops.
  VideoCaptureInterface::FrameProcessing processing =
      capturer->GetFrameProcessing();
  EXPECT_TRUE(processing.crop_on);
  EXPECT_EQ(processing.crop_x, 8);
  EXPECT_EQ(processing.crop_y, 8);
  EXPECT_EQ(processing.crop_width, 320);
  EXPECT_EQ(processing.crop_height, 240);
  EXPECT_TRUE(processing.scale_on);
  EXPECT_EQ(processing.scale_width, 640);
  EXPECT_EQ(processing.scale_height, 360);
  EXPECT_TRUE(processing.mirror);

  // Stopping clears the numbers as well as the flag, so an old 320x240 crop cannot linger. The
  // mirror setting belongs to neither and stays on.
  capturer->StopCrop();
  capturer->StopScale();
  processing = capturer->GetFrameProcessing();
  EXPECT_FALSE(processing.crop_on);
  EXPECT_EQ(processing.crop_x, 0);
  EXPECT_EQ(processing.crop_y, 0);
  EXPECT_EQ(processing.crop_width, 0);
  EXPECT_EQ(processing.crop_height, 0);
  EXPECT_FALSE(processing.scale_on);
  EXPECT_EQ(processing.scale_width, 0);
  EXPECT_EQ(processing.scale_height, 0);
  EXPECT_TRUE(processing.mirror);
}

TEST(VideoCaptureInterfaceTest, DeliveryOrderAndPackedListenerBlock) {
  struct Case {
    int width;
    int height;
    bool source_accepts;
  };
  // Covers an even size, an odd size whose source refuses the frame, and the smallest picture,
  // where 1x1 still takes one byte in each of the three planes.
  const Case cases[] = {{64, 48, true}, {33, 17, false}, {1, 1, true}};
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    RecordingListener listener(&calls);
    RecordingTarget source("source", c.source_accepts, &calls);
    RecordingTarget preview("preview", true, &calls);
    rtc::scoped_refptr<TestCapturer> capturer = MakeCapturer();
    capturer->SetVideoFrameListener("alice", "track-1", &listener);
    capturer->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
    capturer->SetVideoFrameCallback(&preview, kFrameTargetPreview);

    const webrtc::VideoFrame frame = PaddedFrame(c.width, c.height, 123456);
    capturer->Deliver(frame);

    const std::string size =
        std::to_string(c.width) + "x" + std::to_string(c.height);
    // The preview is never asked to adapt, so it has a frame line only. The source's adapt line
    // carries the frame's own timestamp, 123456.
    std::vector<std::string> expected = {
        "listener alice/track-1 " + size + " format 1", "preview frame 5",
        "source adapt 5 " + size + " @123456"};
    if (c.source_accepts)
      expected.push_back("source frame 5");
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(listener.block.size(),
              I420FramePacker::PackedSize(c.width, c.height));
    EXPECT_EQ(listener.block, PackedPicture(frame)) << size;
  }
}

// With no listener, preview or track source set, delivery has to pass over every empty slot; the
// test passes if the call returns.
TEST(VideoCaptureInterfaceTest, NothingSetDeliversNothing) {
  rtc::scoped_refptr<TestCapturer> capturer = MakeCapturer();
  capturer->Deliver(PaddedFrame(16, 16, 0));
}

// Clearing a listener while a delivery is calling it returns only once that
// call has finished, so the owner may free the listener right after.
TEST(VideoCaptureInterfaceTest, ClearingListenerWaitsForRunningDelivery) {
  class BlockingListener : public ZVVideoFrameListener {
   public:
    void OnVideoFrame(const std::string& user_id,
                      const std::string& track_id,
                      const uint8_t* data,
                      int size,
                      int width,
                      int height,
                      int format) override {
      // Reports that the delivery is inside the listener, then holds it there until the test lets
      // go.
      entered.Set();
      release.Wait(rtc::Event::kForever);
    }
    rtc::Event entered;
    rtc::Event release;
  } listener;

  rtc::scoped_refptr<TestCapturer> capturer = MakeCapturer();
  capturer->SetVideoFrameListener("u", "t", &listener);
  // The lambda copies the scoped_refptr, so the delivery thread holds its own reference to the
  // capturer.
  std::thread delivery(
      [capturer] { capturer->Deliver(PaddedFrame(16, 16, 0)); });
  // Without this wait the clearing thread could run before the delivery has reached the listener,
  // and there would be nothing to wait for.
  ASSERT_TRUE(listener.entered.Wait(5000));

  std::atomic<bool> cleared{false};
  std::thread clearer([&] {
    capturer->SetVideoFrameListener("", "", nullptr);
    cleared = true;
  });
  // The wait above has already reset the event, so this one times out and serves as a 50 ms pause
  // for the clearing thread. It also shows that the listener was not entered a second time.
  EXPECT_FALSE(listener.entered.Wait(50));
  EXPECT_FALSE(cleared);
  // Has to come before the joins: the delivery waits for this event without a time limit, and the
  // clearing thread waits for the delivery.
  listener.release.Set();
  clearer.join();
  delivery.join();
  EXPECT_TRUE(cleared);
  EXPECT_EQ(capturer->frame_listener(), nullptr);
}

}  // namespace
}  // namespace zelvo
