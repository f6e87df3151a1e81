// The V4L2 capture module over a camera that plays recorded frames behind
// the module's device interface: format negotiation, streaming, conversion.

#include "modules/video_capture/linux/video_capture_v4l2.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "modules/video_capture/linux/device_info_v4l2.h"
#include "rtc_base/event.h"
#include "rtc_base/ref_counted_object.h"
#include "tests/fixtures/camera_recordings.h"
#include "tests/fixtures/fake_v4l2_device.h"
#include "tests/fixtures/test_pictures.h"

namespace zelvo {
namespace test {
namespace {

using webrtc::VideoCaptureCapability;
using webrtc::VideoCaptureModuleV4L2;
using webrtc::VideoType;

// Runs the V4L2 capture module and the device list over fake cameras, with no hardware. A fake
// camera gets its pictures from a callback that takes format, size and a running number; the
// module converts them and hands them to a sink on which the test blocks. Formats other than MJPEG
// are recorded as YUYV. The number is drawn into the picture, which lets the stream test read back
// the order of delivery. The format constants are shared by the negotiation, partial frame and
// listing tests.
std::vector<uint8_t> Record(uint32_t format,
                            int width,
                            int height,
                            int number) {
  if (format == V4L2_PIX_FMT_MJPEG)
    return RecordMjpegFrame(width, height, number);
  return RecordYuyvFrame(width, height, number);
}

// Collects delivered frames for a test that waits on another thread; the mutex guards the vector
// on both sides.
class FrameSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(frame);
    changed_.notify_all();
  }
  // Waits for at least `count` frames in total, including those that came before the call. Returns
  // false after ten seconds, so a stalled stream fails the test instead of hanging it.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return frames_.size() >= count; });
  }
  // Returns a copy, so the caller can walk the frames without holding the lock.
  std::vector<webrtc::VideoFrame> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<webrtc::VideoFrame> frames_;
};

VideoCaptureCapability Ask(int width, int height, int fps, VideoType type) {
  VideoCaptureCapability capability;
  capability.width = width;
  capability.height = height;
  capability.maxFPS = fps;
  capability.videoType = type;
  return capability;
}

// One negotiation: what the camera offers, what is asked, and what must come out. When `result` is
// not 0 the last two fields are not read, so a failing row fills them with placeholders.
struct NegotiationCase {
  const char* name;
  std::vector<FakeV4l2Device::Format> offered;
  VideoCaptureCapability asked;
  int32_t result;
  VideoCaptureCapability chosen;
  // The first request in the camera's log, which can differ from `chosen` because the camera may
  // settle on another size.
  const char* first_request;
};

// Each format lists its sizes and then its highest frame rate. These constants must stay above the
// case table, which copies them while it is being initialized.
const FakeV4l2Device::Format kMjpeg = {V4L2_PIX_FMT_MJPEG,
                                       {{1280, 720}, {640, 480}, {320, 240}},
                                       30};
const FakeV4l2Device::Format kYuyv = {V4L2_PIX_FMT_YUYV, {{640, 480}}, 15};
const FakeV4l2Device::Format kRgb = {V4L2_PIX_FMT_RGB24, {{640, 480}}, 30};

// In the nearest size row the request still says 800x600, and the camera settles on 640x480: 160
// columns away, against 480 for 1280x720. In the I420 row the camera lists MJPEG first and YUYV is
// still picked, so the module's own preference decides, not the order of the offer.
const NegotiationCase kNegotiationCases[] = {
    {"asked format offered",
     {kYuyv, kMjpeg},
     Ask(1280, 720, 30, VideoType::kMJPEG),
     0,
     Ask(1280, 720, 30, VideoType::kMJPEG),
     "S_FMT MJPG 1280x720"},
    {"I420 not offered: YUYV before MJPEG",
     {kMjpeg, kYuyv},
     Ask(640, 480, 15, VideoType::kI420),
     0,
     Ask(640, 480, 15, VideoType::kYUY2),
     "S_FMT YUYV 640x480"},
    {"only MJPEG",
     {kMjpeg},
     Ask(640, 480, 30, VideoType::kYUY2),
     0,
     Ask(640, 480, 30, VideoType::kMJPEG),
     "S_FMT MJPG 640x480"},
    {"nearest size",
     {kMjpeg},
     Ask(800, 600, 30, VideoType::kMJPEG),
     0,
     Ask(640, 480, 30, VideoType::kMJPEG),
     "S_FMT MJPG 800x600"},
    {"frame rate capped by the camera",
     {kYuyv},
     Ask(640, 480, 30, VideoType::kYUY2),
     0,
     Ask(640, 480, 15, VideoType::kYUY2),
     "S_FMT YUYV 640x480"},
    {"nothing we convert",
     {kRgb},
     Ask(640, 480, 30, VideoType::kI420),
     -1,
     Ask(0, 0, 0, VideoType::kUnknown),
     nullptr},
};

TEST(VideoCaptureV4L2Test, NegotiatesFormatSizeAndRate) {
  for (const NegotiationCase& c : kNegotiationCases) {
    SCOPED_TRACE(c.name);
    // Shared with the fake device, so the requests can be read after the device has been moved
    // into the module.
    auto log = std::make_shared<FakeV4l2Device::Log>();
    rtc::scoped_refptr<VideoCaptureModuleV4L2> module =
        new rtc::RefCountedObject<VideoCaptureModuleV4L2>(
            "/dev/video7",
            std::make_unique<FakeV4l2Device>("Fake", c.offered, &Record, log));
    EXPECT_EQ(c.result, module->StartCapture(c.asked));
    EXPECT_EQ(c.result == 0, module->CaptureStarted());
    if (c.result == 0) {
      VideoCaptureCapability chosen;
      module->CaptureSettings(chosen);
      EXPECT_EQ(c.chosen.width, chosen.width);
      EXPECT_EQ(c.chosen.height, chosen.height);
      EXPECT_EQ(c.chosen.maxFPS, chosen.maxFPS);
      EXPECT_EQ(c.chosen.videoType, chosen.videoType);
      ASSERT_FALSE(log->requests.empty());
      EXPECT_EQ(c.first_request, log->requests.front());
    }
    // Also runs after a failed start, where stopping must be harmless and leave the module not
    // started.
    module->StopCapture();
    EXPECT_FALSE(module->CaptureStarted());
  }
}

struct StreamCase {
  const char* name;
  FakeV4l2Device::Format format;
  VideoType type;
};

class VideoCaptureStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(VideoCaptureStreamTest, DeliversRecordedFramesInOrderAsI420) {
  const FakeV4l2Device::Format format = GetParam().format;
  rtc::scoped_refptr<VideoCaptureModuleV4L2> module =
      new rtc::RefCountedObject<VideoCaptureModuleV4L2>(
          "/dev/video7",
          std::make_unique<FakeV4l2Device>(
              "Fake", std::vector<FakeV4l2Device::Format>{format}, &Record));
  FrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  ASSERT_EQ(0, module->StartCapture(Ask(640, 480, 30, GetParam().type)));
  // Ten is the minimum: more frames may arrive before the stop, and the loop below checks whatever
  // came.
  ASSERT_TRUE(sink.WaitFor(10));
  module->StopCapture();
  module->DeRegisterCaptureDataCallback();
  const std::vector<webrtc::VideoFrame> frames = sink.frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    rtc::scoped_refptr<webrtc::I420BufferInterface> picture =
        frames[i].video_frame_buffer()->ToI420();
    ASSERT_EQ(640, picture->width());
    ASSERT_EQ(480, picture->height());
    // The first luma sample carries the number given to the recording. Matching it with the index,
    // from 0 up, rules out lost, repeated and swapped frames at once.
    EXPECT_EQ(static_cast<int>(i), RecordedNumber(picture->DataY()[0]));
    // Compared with a tolerance because colour conversion and JPEG are lossy. Red would turn
    // bluish if the two chroma planes were exchanged.
    EXPECT_TRUE(ColourNear(kRed, PixelColour(*picture, 100, 100)));
    EXPECT_TRUE(ColourNear(kWhite, PixelColour(*picture, 500, 400)));
    if (i > 0)
      EXPECT_GT(frames[i].timestamp_us(), frames[i - 1].timestamp_us());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats,
    VideoCaptureStreamTest,
    ::testing::Values(StreamCase{"YUYV",
                                 {V4L2_PIX_FMT_YUYV, {{640, 480}}, 30},
                                 VideoType::kYUY2},
                      StreamCase{"MJPEG",
                                 {V4L2_PIX_FMT_MJPEG, {{640, 480}}, 30},
                                 VideoType::kMJPEG}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
      // This becomes part of the test name, where GoogleTest accepts only letters, digits and
      // underscores; the names in the negotiation table would not do.
      return std::string(info.param.name);
    });

TEST(VideoCaptureV4L2Test, DropsPartialFramesInsteadOfReadingPastThem) {
  // Declared before the module, as is the event, because the device's callback holds references to
  // both and the module owns the device.
  std::atomic<int> served{0};
  rtc::Event three_served;
  auto device = std::make_unique<FakeV4l2Device>(
      "Fake", std::vector<FakeV4l2Device::Format>{kYuyv},
      [&](uint32_t format, int width, int height, int number) {
        if (++served == 3)
          three_served.Set();
        return Record(format, width, height, number);
      });
  // Kept to steer the camera after ownership moves to the module; valid only while the module
  // holds the device.
  FakeV4l2Device* camera = device.get();
  rtc::scoped_refptr<VideoCaptureModuleV4L2> module =
      new rtc::RefCountedObject<VideoCaptureModuleV4L2>("/dev/video7",
                                                        std::move(device));
  FrameSink sink;
  module->RegisterCaptureDataCallback(&sink);
  // Claims 128000 bytes where a full 640x480 YUYV frame has 614400. Set before the start, so that
  // the very first frame is already short.
  camera->set_bytes_used_override(640 * 2 * 100);
  ASSERT_EQ(0, module->StartCapture(Ask(640, 480, 30, VideoType::kYUY2)));
  // Three frames of a hundred lines each went out and none came through.
  ASSERT_TRUE(three_served.Wait(10000));
  EXPECT_TRUE(sink.frames().empty());
  // Zero ends the override. The full frames that follow show that dropping short ones did not
  // stall the stream.
  camera->set_bytes_used_override(0);
  ASSERT_TRUE(sink.WaitFor(2));
  module->StopCapture();
}

TEST(DeviceInfoV4L2Test, ListsCaptureDevicesAndTheirCapabilities) {
  // The list takes two functions: one names the device paths, the other opens a path and may
  // return null.
  webrtc::DeviceInfoV4L2 info(
      [] {
        return std::vector<std::string>{"/dev/video0", "/dev/video1",
                                        "/dev/video2"};
      },
      [](const std::string& id) -> std::unique_ptr<webrtc::V4l2Device> {
        if (id == "/dev/video0") {
          return std::make_unique<FakeV4l2Device>(
              "Desk camera",
              std::vector<FakeV4l2Device::Format>{kMjpeg, kYuyv, kRgb},
              &Record);
        }
        if (id == "/dev/video1") {
          // The metadata node of the same camera.
          return std::make_unique<FakeV4l2Device>(
              "Desk camera", std::vector<FakeV4l2Device::Format>{kYuyv},
              &Record, nullptr, /*capture_capable=*/false);
        }
        return nullptr;
      });
  // Of three paths only the first counts: the second opens but cannot capture, and the third does
  // not open.
  ASSERT_EQ(1u, info.NumberOfDevices());
  char name[256];
  char id[256];
  char product[256];
  ASSERT_EQ(0, info.GetDeviceName(0, name, sizeof(name), id, sizeof(id),
                                  product, sizeof(product)));
  EXPECT_STREQ("Desk camera", name);
  EXPECT_STREQ("/dev/video0", id);
  EXPECT_STREQ("usb-fake-1", product);
  EXPECT_EQ(-1, info.GetDeviceName(1, name, sizeof(name), id, sizeof(id),
                                   nullptr, 0));
  char short_name[4];
  // "Desk camera" needs 12 bytes with its terminator. A buffer of 4 must give an error, not a
  // shortened name.
  EXPECT_EQ(-1, info.GetDeviceName(0, short_name, sizeof(short_name), id,
                                   sizeof(id), nullptr, 0));
  // Three MJPEG sizes and one YUYV size; RGB24 is not converted.
  ASSERT_EQ(4, info.NumberOfCapabilities("/dev/video0"));
  VideoCaptureCapability capability;
  ASSERT_EQ(0, info.GetCapability("/dev/video0", 0, capability));
  EXPECT_EQ(1280, capability.width);
  EXPECT_EQ(720, capability.height);
  EXPECT_EQ(30, capability.maxFPS);
  EXPECT_EQ(VideoType::kMJPEG, capability.videoType);
  // Capabilities are numbered through the formats in the order offered: 0 to 2 are the MJPEG
  // sizes, 3 is YUYV, and 4 is already past the end.
  ASSERT_EQ(0, info.GetCapability("/dev/video0", 3, capability));
  EXPECT_EQ(VideoType::kYUY2, capability.videoType);
  EXPECT_EQ(15, capability.maxFPS);
  EXPECT_EQ(-1, info.GetCapability("/dev/video0", 4, capability));
  // A device that cannot be opened gives -1, which keeps it apart from one with no usable format.
  EXPECT_EQ(-1, info.NumberOfCapabilities("/dev/video9"));
}

}  // namespace
}  // namespace test
}  // namespace zelvo
