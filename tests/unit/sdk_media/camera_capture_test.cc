// The camera capturer over the kit's V4L2 module and a camera that plays
// recorded frames, and over a module that a test drives frame by frame.

#include "src/sdk/linux/media/camera_capture.h"

#include <unistd.h>

#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/ref_counted_object.h"
#include "tests/fixtures/camera_recordings.h"
#include "tests/fixtures/fake_camera_backend.h"
#include "tests/fixtures/fake_v4l2_device.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/fixtures/test_pictures.h"

namespace zelvo {
namespace test {
namespace {

// Frame source handed to FakeV4l2Device. A format other than MJPEG gets YUYV data, so a format
// added to OpenCamera() needs a branch here as well.
std::vector<uint8_t> Record(uint32_t format,
                            int width,
                            int height,
                            int number) {
  if (format == V4L2_PIX_FMT_MJPEG)
    return RecordMjpegFrame(width, height, number);
  return RecordYuyvFrame(width, height, number);
}

// Knows a single camera. Another id, such as the /dev/video5 used below, yields null, which is how
// the tests get a start that fails.
std::unique_ptr<webrtc::V4l2Device> OpenCamera(const std::string& id) {
  if (id != "/dev/video0")
    return nullptr;
  return std::make_unique<FakeV4l2Device>(
      "Desk camera",
      std::vector<FakeV4l2Device::Format>{
          {V4L2_PIX_FMT_MJPEG, {{640, 480}}, 30},
          {V4L2_PIX_FMT_YUYV, {{640, 480}}, 30}},
      &Record);
}

CameraCapture::Backend FakeCameras() {
  return FakeCameraBackend(&OpenCamera);
}

CameraCaptureSettings Settings(const std::string& device, int video_type) {
  CameraCaptureSettings settings;
  settings.device_id = device;
  settings.width = 640;
  settings.height = 480;
  settings.max_fps = 30;
  settings.video_type = video_type;
  return settings;
}

// Gives each test a fresh capturer on the fake camera, with errors_ and source_ already attached.
// Both recorders are passed as plain pointers, so they have to outlive their registration.
class CameraCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_ =
        new rtc::RefCountedObject<CameraCapture>("camera-1", FakeCameras());
    capture_->SetCameraEventListener(&errors_);
    capture_->SetVideoFrameCallback(&source_, kFrameTargetTrackSource);
  }
  // Calls through capture_ before releasing it, so a test that drops the capturer must leave
  // another one in its place.
  void TearDown() override {
    capture_->SetVideoFrameCallback(nullptr, kFrameTargetTrackSource);
    capture_ = nullptr;
    for (const std::string& file : files_)
      unlink(file.c_str());
  }
  // The file has to exist when PushImage() gets its path, so it is only noted in files_ and
  // removed in TearDown(). Per the calls below, subsampling 1 is 4:2:2 and 3 is grey.
  std::string JpegFile(uint32_t rgb, int subsampling) {
    files_.push_back(
        WriteTemporaryFile(MakeJpeg(320, 240, rgb, subsampling), ".jpg"));
    return files_.back();
  }
  // The colour of the newest frame once `count` more have come.
  uint32_t ColourAfter(size_t count) {
    // The count starts from the frames present at the call. After a picture change callers ask for
    // 2, so that one frame already under way with the old picture can pass before the colour is
    // read.
    const size_t seen = source_.frames().size();
    EXPECT_TRUE(source_.WaitForFrames(seen + count));
    // In a 640 x 480 frame (100, 300) lies in the bottom-left quarter (x below 320, y from 240
    // on), which is blue in the camera's own frames and so differs from the green and red
    // replacements.
    return PixelColour(*source_.frames().back().buffer, 100, 300);
  }

  CameraErrorRecorder errors_;
  FrameRecorder source_;
  rtc::scoped_refptr<CameraCapture> capture_;
  std::vector<std::string> files_;
};

TEST_F(CameraCaptureTest, CapturesRecordedFramesInOrder) {
  for (int type : {12 /* MJPEG */, 9 /* YUY2 */}) {
    SCOPED_TRACE(type);
    FrameRecorder listener;
    capture_->SetVideoFrameListener("user", "track", &listener);
    capture_->SetCaptureConfig(Settings("/dev/video0", type));
    capture_->StartCapture();
    ASSERT_TRUE(capture_->running());
    ASSERT_TRUE(listener.WaitForListenerFrames(5));
    capture_->StopCapture();
    EXPECT_FALSE(capture_->running());
    // The listener lives for one pass of the loop only, so it is taken off before the next pass
    // destroys it.
    capture_->SetVideoFrameListener("", "", nullptr);
    const std::vector<FrameRecorder::ListenerFrame> frames =
        listener.listener_frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(640, frames[i].width);
      // The first luma byte carries the recorded number. Expecting exactly i shows that no frame
      // was lost or swapped, and that numbering begins at 0 again on the second start.
      EXPECT_EQ(static_cast<int>(i), RecordedNumber(frames[i].data[0]));
    }
  }
  EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(CameraCaptureTest, CropsScalesAndMirrorsTheListenersPicture) {
  FrameRecorder listener;
  capture_->SetVideoFrameListener("user", "track", &listener);
  capture_->SetCaptureConfig(Settings("/dev/video0", 9));
  // The bottom-left (blue) quarter, scaled to 160 x 120, mirrored.
  capture_->StartCrop(0, 240, 320, 240);
  capture_->StartScale(160, 120);
  capture_->SetMirror(true);
  capture_->StartCapture();
  ASSERT_TRUE(listener.WaitForListenerFrames(2));
  capture_->StopCapture();
  capture_->SetVideoFrameListener("", "", nullptr);
  const FrameRecorder::ListenerFrame frame = listener.listener_frames().back();
  EXPECT_EQ(160, frame.width);
  EXPECT_EQ(120, frame.height);
  // The track source gets the processed picture too, not the raw 640 x 480 one. (80, 60) is the
  // middle of 160 x 120, well away from edges blurred by scaling.
  const FrameRecorder::Frame encoded = source_.frames().back();
  EXPECT_EQ(160, encoded.buffer->width());
  EXPECT_TRUE(ColourNear(kBlue, PixelColour(*encoded.buffer, 80, 60)));
}

TEST_F(CameraCaptureTest, ReportsABusyCamera) {
  capture_->SetCaptureConfig(Settings("/dev/video0", 9));
  capture_->StartCapture();
  capture_->StartCapture();
  // A second start is refused with one error and leaves the running capture alone.
  EXPECT_TRUE(capture_->running());
  EXPECT_EQ(std::vector<std::string>{"23002 camera is busy"}, errors_.errors());
  capture_->StopCapture();
  // No such camera.
  capture_->SetCaptureConfig(Settings("/dev/video5", 9));
  capture_->StartCapture();
  EXPECT_FALSE(capture_->running());
  // One error from the busy start plus one from the missing camera; the list is not cleared by
  // StopCapture().
  EXPECT_EQ(2u, errors_.errors().size());
}

TEST_F(CameraCaptureTest, ReplacesThePictureByAJpeg) {
  capture_->SetCaptureConfig(Settings("/dev/video0", 12));
  // Before any frame there is no size to scale the picture to.
  capture_->PushImage(JpegFile(kGreen, 2).c_str(), 0);
  capture_->StartCapture();
  // The early picture was dropped, not kept for later: the first frame still shows the camera's
  // blue.
  EXPECT_TRUE(ColourNear(kBlue, ColourAfter(1)));
  capture_->PushImage(JpegFile(kGreen, 2).c_str(), 0);
  EXPECT_TRUE(ColourNear(kGreen, ColourAfter(2)));
  const FrameRecorder::Frame replaced = source_.frames().back();
  // The 320 x 240 JPEG is scaled up to the camera's frame size, so the replacement does not change
  // the resolution that receivers see.
  EXPECT_EQ(640, replaced.buffer->width());
  EXPECT_EQ(480, replaced.buffer->height());
  EXPECT_GT(replaced.timestamp_us, 0);
  // Refused pictures leave the camera's: grey, 4:2:2 is fine, not a JPEG.
  capture_->PushImage(JpegFile(kWhite, 3).c_str(), 0);
  EXPECT_TRUE(ColourNear(kBlue, ColourAfter(2)));
  capture_->PushImage(JpegFile(kRed, 1).c_str(), 0);
  EXPECT_TRUE(ColourNear(kRed, ColourAfter(2)));
  files_.push_back(WriteTemporaryFile({0xff, 0xd8, 0x00, 0x01}, ".jpg"));
  capture_->PushImage(files_.back().c_str(), 0);
  EXPECT_TRUE(ColourNear(kBlue, ColourAfter(2)));
  capture_->PushImage(JpegFile(kGreen, 2).c_str(), 0);
  EXPECT_TRUE(ColourNear(kGreen, ColourAfter(2)));
  // A null path ends the replacement and brings the camera's picture back.
  capture_->PushImage(nullptr, 0);
  EXPECT_TRUE(ColourNear(kBlue, ColourAfter(2)));
  capture_->PushImage("/nonexistent/picture.jpg", 0);
  // The camera's picture was already showing, so a single further frame is enough here.
  EXPECT_TRUE(ColourNear(kBlue, ColourAfter(1)));
  capture_->StopCapture();
}

// A module whose frames the test hands in, turned as a rotated camera's.
class DrivenModule : public webrtc::VideoCaptureModule {
 public:
  void RegisterCaptureDataCallback(
      rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {
    sink_ = sink;
  }
  void DeRegisterCaptureDataCallback() override { sink_ = nullptr; }
  int32_t StartCapture(const webrtc::VideoCaptureCapability&) override {
    return 0;
  }
  int32_t StopCapture() override { return 0; }
  const char* CurrentDeviceName() const override { return "driven"; }
  bool CaptureStarted() override { return true; }
  int32_t CaptureSettings(webrtc::VideoCaptureCapability&) override {
    return 0;
  }
  // Calls the sink directly on the test's thread. A sink must be registered, so this is for use
  // between the capturer's start and stop.
  void Deliver(webrtc::VideoRotation rotation) {
    sink_->OnFrame(webrtc::VideoFrame::Builder()
                       .set_video_frame_buffer(MakeQuadrants(640, 480))
                       .set_rotation(rotation)
                       .set_timestamp_us(1234)
                       .build());
  }

 private:
  rtc::VideoSinkInterface<webrtc::VideoFrame>* sink_ = nullptr;
};

TEST_F(CameraCaptureTest, ARotatedCameraGetsATurnedReplacementOfItsSize) {
  rtc::scoped_refptr<DrivenModule> module =
      new rtc::RefCountedObject<DrivenModule>();
  CameraCapture::Backend backend;
  // The lambda shares ownership of the one module, so the capturer drives the same object through
  // which the test delivers frames, whatever device id it asks for.
  backend.create_module = [module](const char*) { return module; };
  backend.create_device_info = [] { return nullptr; };
  rtc::scoped_refptr<CameraCapture> capture =
      new rtc::RefCountedObject<CameraCapture>("camera-2", backend);
  FrameRecorder preview;
  capture->SetVideoFrameCallback(&preview, kFrameTargetPreview);
  capture->SetCaptureConfig(Settings("driven", 1));
  capture->StartCapture();
  // This first frame gives the capturer a size and rotation; a picture pushed before it would be
  // dropped, as the JPEG test above shows.
  module->Deliver(webrtc::kVideoRotation_90);
  // 320 x 240 turned to 240 x 320 while decoding, then scaled to 640 x 480.
  capture->PushImage(JpegFile(kGreen, 1).c_str(), 0);
  module->Deliver(webrtc::kVideoRotation_90);
  ASSERT_TRUE(preview.WaitForFrames(2));
  const FrameRecorder::Frame frame = preview.frames().back();
  EXPECT_EQ(640, frame.buffer->width());
  EXPECT_EQ(480, frame.buffer->height());
  // The replacement keeps the time stamp of the camera frame it stands in for.
  EXPECT_EQ(1234, frame.timestamp_us);
  // (600, 400) is in the bottom-right quarter, white in the delivered frame, so green there can
  // come only from the JPEG.
  EXPECT_TRUE(ColourNear(kGreen, PixelColour(*frame.buffer, 600, 400)));
  capture->StopCapture();
  // preview is declared after capture and is destroyed first, so the callback must be cleared
  // while both exist.
  capture->SetVideoFrameCallback(nullptr, kFrameTargetPreview);
}

TEST_F(CameraCaptureTest, DestroyingARunningCaptureStopsQuietly) {
  capture_->SetCaptureConfig(Settings("/dev/video0", 9));
  capture_->StartCapture();
  ASSERT_TRUE(source_.WaitForFrames(1));
  // With the callback gone, the next line releases the fixture's reference while capture is still
  // running; the destructor has to stop the camera without reporting an error.
  capture_->SetVideoFrameCallback(nullptr, kFrameTargetTrackSource);
  capture_ = nullptr;
  EXPECT_TRUE(errors_.errors().empty());
  // TearDown() uses capture_ and needs a live object.
  capture_ =
      new rtc::RefCountedObject<CameraCapture>("camera-3", FakeCameras());
}

}  // namespace
}  // namespace test
}  // namespace zelvo
