// Cost per 1280 x 720 frame of the capture paths up to the encoder's video
// source (screen: XShm grab, cursor, ARGB to I420; camera: V4L2 buffer to
// I420 for YUYV and MJPEG, then the capturer's delivery) and of drawing a
// frame with each renderer. Runs under an Xvfb server of its own, so the
// OpenGL renderer draws with Mesa's software rasteriser (llvmpipe).

#include <X11/Xlib.h>
#include <linux/videodev2.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "api/video/video_frame.h"
#include "benchmark/benchmark.h"
#include "modules/desktop_capture/desktop_and_cursor_composer.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "modules/video_capture/linux/device_info_v4l2.h"
#include "modules/video_capture/linux/video_capture_v4l2.h"
#include "rtc_base/ref_counted_object.h"
#include "src/common/video_frame_callback.h"
#include "src/sdk/linux/media/camera_capture.h"
#include "src/sdk/linux/media/media_creators.h"
#include "src/sdk/linux/media/screen_capture.h"
#include "tests/fixtures/camera_recordings.h"
#include "tests/fixtures/fake_v4l2_device.h"
#include "tests/fixtures/test_pictures.h"
#include "tests/fixtures/xvfb_display.h"

namespace zelvo {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The encoder's video source: counts the frames it accepts.
class CountingSource : public VideoFrameCallback {
 public:
  // Accepts each frame without writing to the output arguments, so no frame is dropped on this
  // side.
  bool AdaptFrame(const std::string&,
                  int,
                  int,
                  int64_t,
                  int*,
                  int*,
                  int*,
                  int*,
                  int*,
                  int*) override {
    return true;
  }
  // The count changes under the mutex that the waiting predicate reads under, so a frame cannot
  // slip in unseen between a waiter's check and its sleep.
  void OnVideoFrame(const std::string&, const webrtc::VideoFrame&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    changed_.notify_all();
  }
  // Waits for frames counted after the call: with frames_ at 7 and count 1 it returns once frames_
  // reaches 8. There is no timeout, so a capture that delivers nothing blocks the benchmark.
  void WaitForMore(int64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int64_t target = frames_ + count;
    changed_.wait(lock, [&] { return frames_ >= target; });
  }
  int64_t frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t frames_ = 0;
};

void BM_ScreenCaptureToEncoder(benchmark::State& state) {
  rtc::scoped_refptr<ScreenCapture> capture =
      new rtc::RefCountedObject<ScreenCapture>("screen");
  CountingSource source;
  capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  std::unique_ptr<webrtc::DesktopCapturer> screen =
      webrtc::DesktopCapturer::CreateScreenCapturer(
          webrtc::DesktopCaptureOptions::CreateDefault());
  screen->SelectSource(0);
  webrtc::DesktopAndCursorComposer composer(
      std::move(screen), webrtc::DesktopCaptureOptions::CreateDefault());
  // The screen track's own capture callback, driven frame by frame.
  composer.Start(capture.get());
  for (auto _ : state)
    composer.CaptureFrame();
  // Frames that reached the source, to be read beside the iteration count: a run that delivered
  // nothing shows 0 here instead of passing for a fast one.
  state.counters["frames"] = static_cast<double>(source.frames());
  // source is declared after capture and so is destroyed before it; detaching here keeps capture
  // from holding a pointer to a dead object.
  capture->SetVideoFrameCallback(nullptr, kFrameTargetTrackSource);
}
BENCHMARK(BM_ScreenCaptureToEncoder)->Unit(benchmark::kMillisecond);

// Recordings made once, so that the camera plays without encoding them.
std::vector<uint8_t> CachedRecording(uint32_t format,
                                     int width,
                                     int height,
                                     int number) {
  // The camera may ask from a thread of its own, so the lock is held while recording too: a second
  // caller waits for the finished picture instead of encoding it again.
  static std::mutex mutex;
  static std::map<uint32_t, std::vector<uint8_t>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  // The format alone is the key. The first call for a format fixes the size, and later calls get
  // that same picture whatever number they pass; this fits the single size offered by the camera
  // below.
  std::vector<uint8_t>& recording = cache[format];
  if (recording.empty()) {
    recording = format == V4L2_PIX_FMT_MJPEG
                    ? test::RecordMjpegFrame(width, height, 0)
                    : test::RecordYuyvFrame(width, height, 0);
  }
  // The returned copy is made before the lock is released, so callers never share the cached
  // bytes.
  return recording;
}

void BM_CameraCaptureToEncoder(benchmark::State& state) {
  const uint32_t format = static_cast<uint32_t>(state.range(0));
  const int video_type = format == V4L2_PIX_FMT_MJPEG ? 12 : 9;
  state.SetLabel(format == V4L2_PIX_FMT_MJPEG ? "MJPEG" : "YUYV");
  // Holds format by value, because copies of this lambda are stored in the backend's factories.
  // Each call makes a separate fake device and ignores the path it is given.
  auto open = [format](const std::string&) {
    // A camera faster than any real one, so that only conversion and
    // delivery are timed.
    return std::unique_ptr<webrtc::V4l2Device>(
        new test::FakeV4l2Device("Bench camera",
                                 std::vector<test::FakeV4l2Device::Format>{
                                     {format, {{kWidth, kHeight}}, 100000}},
                                 &CachedRecording));
  };
  // Both factories open devices through the same lambda, so the module that captures and the
  // device info that describes the camera see the same format and size.
  CameraCapture::Backend backend;
  backend.create_module =
      [open](const char* id) -> rtc::scoped_refptr<webrtc::VideoCaptureModule> {
    return new rtc::RefCountedObject<webrtc::VideoCaptureModuleV4L2>(id,
                                                                     open(id));
  };
  backend.create_device_info = [open] {
    return std::make_unique<webrtc::DeviceInfoV4L2>(
        [] { return std::vector<std::string>{"/dev/video0"}; }, open);
  };
  rtc::scoped_refptr<CameraCapture> capture =
      new rtc::RefCountedObject<CameraCapture>("camera", backend);
  CountingSource source;
  capture->SetVideoFrameCallback(&source, kFrameTargetTrackSource);
  CameraCaptureSettings settings;
  // The same path that the device info's list returns; the two have to agree for the camera to be
  // found.
  settings.device_id = "/dev/video0";
  settings.width = kWidth;
  settings.height = kHeight;
  settings.max_fps = 0;
  settings.video_type = video_type;
  capture->SetCaptureConfig(settings);
  capture->StartCapture();
  // The first frame is awaited outside the loop, which keeps opening the device and starting the
  // stream out of the timing.
  source.WaitForMore(1);
  for (auto _ : state)
    source.WaitForMore(1);
  // Capture stops before the callback is cleared, and both come before source goes out of scope.
  capture->StopCapture();
  capture->SetVideoFrameCallback(nullptr, kFrameTargetTrackSource);
}
// Real time is used because the benchmark thread mostly sleeps in WaitForMore while the frames are
// made elsewhere; its own CPU time would say little about their cost.
BENCHMARK(BM_CameraCaptureToEncoder)
    ->Arg(V4L2_PIX_FMT_YUYV)
    ->Arg(V4L2_PIX_FMT_MJPEG)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Render(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display),
                                            0, 0, kWidth, kHeight, 0, 0, 0);
  XMapWindow(display, window);
  // Xlib buffers requests. This makes the server carry out the create and map now, so the window
  // exists even for a renderer that opens its own display connection.
  XSync(display, False);
  rtc::scoped_refptr<RenderInterface> render =
      state.range(0) == 0 ? CreateGlRender() : CreateXRender();
  state.SetLabel(state.range(0) == 0 ? "OpenGL (llvmpipe)" : "XImage (XShm)");
  ZVVideoRenderSetting setting;
  setting.window = window;
  setting.fill_mode = 1;
  render->SetRenderWindow(setting);
  // One prepared frame is drawn over and over, so building the picture is not timed.
  const webrtc::VideoFrame frame =
      webrtc::VideoFrame::Builder()
          .set_video_frame_buffer(test::MakeQuadrants(kWidth, kHeight))
          .set_timestamp_us(1)
          .build();
  for (auto _ : state)
    render->OnVideoFrame("remote", frame);
  // The renderer is let go while its window and the display still exist, so that its clean-up does
  // not meet a destroyed window.
  render = nullptr;
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}
// Argument 0 selects OpenGL and 1 XImage. Real time also covers work done outside this thread,
// such as the rasteriser's threads and the X server.
BENCHMARK(BM_Render)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelvo

// Written out instead of BENCHMARK_MAIN because the X server has to run before any benchmark
// connects. Its screen has the size of the camera and render frames, and it lives until main
// returns; without it the program exits with 1.
int main(int argc, char** argv) {
  zvtest::XvfbDisplay xvfb("1280x720x24");
  if (!xvfb.running())
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
