/*
 * Captures a screen or window at a fixed pace and delivers I420 frames. StartCapture builds a
 * capturer from the stored settings, registers this object as its callback and starts the work
 * thread, which calls CaptureFrame once per interval; OnCaptureResult converts, processes and
 * delivers each picture. The stop_ flag, guarded by mutex_ and signalled through wake_, ends the
 * loop. The capturer is replaced only after the old thread has been joined.
 */
#include "src/sdk/linux/media/screen_capture.h"

#include <pthread.h>

#include "api/video/video_frame.h"
#include "libyuv/convert.h"
#include "modules/desktop_capture/desktop_and_cursor_composer.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/sdk/linux/media/video_frame_ops.h"

namespace zelvo {

namespace {

// Whether `source_id` names one of the sources `capturer` lists.
bool ListsSource(webrtc::DesktopCapturer* capturer, int64_t source_id) {
  webrtc::DesktopCapturer::SourceList sources;
  if (!capturer || !capturer->GetSourceList(&sources))
    return false;
  for (const webrtc::DesktopCapturer::Source& source : sources) {
    if (source.id == source_id)
      return true;
  }
  return false;
}

}  // namespace

ScreenCapture::ScreenCapture(const std::string& id)
    : VideoCaptureInterface(id) {}

ScreenCapture::~ScreenCapture() {
  // Destroying a std::thread that is still joinable terminates the process, and the thread uses
  // this object, so it must end first.
  StopCapture();
}

int ScreenCapture::CaptureIntervalMs(int frame_rate) {
  // Integer division: 30 gives 33 ms, and 0 gives the 40 ms of 25 frames a second.
  return 1000 / (frame_rate > 0 ? frame_rate : 25);
}

void ScreenCapture::SetCaptureConfig(const ScreenCaptureSettings& settings) {
  // Only stored here. StartCapture builds the capturer from these settings, so a new source or
  // rate takes effect at the next start. If neither list has the source, is_screen keeps the value
  // passed in.
  settings_ = settings;
  const webrtc::DesktopCaptureOptions options =
      webrtc::DesktopCaptureOptions::CreateDefault();
  // Screens are listed before windows, as in the source table.
  if (ListsSource(webrtc::DesktopCapturer::CreateScreenCapturer(options).get(),
                  settings.source_id)) {
    settings_.is_screen = true;
  } else if (ListsSource(
                 webrtc::DesktopCapturer::CreateWindowCapturer(options).get(),
                 settings.source_id)) {
    settings_.is_screen = false;
  }
}

void ScreenCapture::StartCapture() {
  // The old thread uses capturer_, so it has to be gone before the reset below. Assigning to a
  // work_thread_ that is still joinable would also terminate the process.
  JoinWorkThread();
  set_running(true);
  capturer_.reset();
  webrtc::DesktopCaptureOptions options =
      webrtc::DesktopCaptureOptions::CreateDefault();
  options.disable_effects = false;
  if (settings_.is_screen) {
    std::unique_ptr<webrtc::DesktopCapturer> screen =
        webrtc::DesktopCapturer::CreateScreenCapturer(options);
    if (!screen) {
      RTC_LOG(LS_ERROR) << "ScreenCapture::StartCapture CreateScreenCapturer "
                           "failed!";
      return;
    }
    // The source is selected before the move, which leaves screen empty and the composer as owner.
    screen->SelectSource(settings_.source_id);
    capturer_ = std::make_unique<webrtc::DesktopAndCursorComposer>(
        std::move(screen), options);
  } else {
    std::unique_ptr<webrtc::DesktopCapturer> window =
        webrtc::DesktopCapturer::CreateWindowCapturer(options);
    if (!window) {
      RTC_LOG(LS_ERROR) << "ScreenCapture::StartCapture CreateWindowCapturer "
                           "failed!";
      return;
    }
    window->SelectSource(settings_.source_id);
    if (settings_.source_id != 0)
      window->FocusOnSelectedSource();
    // The change-reporting capturer stands for the GPU capture, which draws
    // no cursor.
    if (window_graphics_capture_enabled()) {
      capturer_ = std::move(window);
    } else {
      capturer_ = std::make_unique<webrtc::DesktopAndCursorComposer>(
          std::move(window), options);
    }
  }
  // Registers the callback that receives the results, so it must come before the thread's first
  // CaptureFrame.
  capturer_->Start(this);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // JoinWorkThread above left this true; without the reset the new thread would leave its loop
    // at once.
    stop_ = false;
  }
  const int interval_ms = CaptureIntervalMs(settings_.frame_rate);
  work_thread_ = std::thread([this, interval_ms] { WorkThread(interval_ms); });
}

void ScreenCapture::StopCapture() {
  set_running(false);
  JoinWorkThread();
}

void ScreenCapture::JoinWorkThread() {
  {
    // Setting the flag under the lock means the work thread cannot check it, miss the change and
    // then sleep through the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // False when no thread was started or it was already joined, so repeated stops are fine.
  if (work_thread_.joinable())
    work_thread_.join();
}

void ScreenCapture::WorkThread(int interval_ms) {
  // Linux allows 15 characters in a thread name, and this one uses them all; a longer name would
  // be refused and not set.
  pthread_setname_np(pthread_self(), "ZVScreenCapture");
  RTC_LOG(LS_INFO) << "ScreenCapture::WorkThread Start";
  const std::chrono::milliseconds interval(interval_ms);
  // Already due, so the first capture happens without waiting.
  auto next = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // True means stop_ was set; false means the time came and a capture is due.
    if (wake_.wait_until(lock, next, [this] { return stop_; }))
      break;
    // Each capture starts the next interval; missed ones are not made up.
    next = std::chrono::steady_clock::now() + interval;
    // Unlocked while capturing, so JoinWorkThread can set stop_ at once. With an interval of 40 ms
    // and a capture that takes 55, next has already passed and the following capture starts
    // directly.
    lock.unlock();
    capturer_->CaptureFrame();
    lock.lock();
  }
  RTC_LOG(LS_INFO) << "ScreenCapture::WorkThread End";
}

void ScreenCapture::OnCaptureResult(
    webrtc::DesktopCapturer::Result result,
    std::unique_ptr<webrtc::DesktopFrame> frame) {
  if (result != webrtc::DesktopCapturer::Result::SUCCESS || !frame) {
    // No new frame from the change-reporting capturer is no failure.
    if (result != webrtc::DesktopCapturer::Result::ERROR_TEMPORARY)
      RTC_LOG(LS_WARNING) << "ScreenCapture::OnCaptureResult failed!";
    return;
  }
  // Taken before the conversion, so the time spent on it does not shift the timestamp.
  const int64_t capture_time_us = rtc::TimeMicros();
  const int width = frame->width();
  const int height = frame->height();
  // Process returns this very buffer when no step applies, so a receiver may still be reading it.
  // In that case a new one is allocated, and the old one lives until its last holder lets go.
  if (!frame_buffer_ || frame_buffer_->width() != width ||
      frame_buffer_->height() != height || !frame_buffer_->HasOneRef()) {
    frame_buffer_ =
        new rtc::RefCountedObject<webrtc::I420Buffer>(width, height);
  }
  libyuv::ARGBToI420(frame->data(), frame->stride(),
                     frame_buffer_->MutableDataY(), frame_buffer_->StrideY(),
                     frame_buffer_->MutableDataU(), frame_buffer_->StrideU(),
                     frame_buffer_->MutableDataV(), frame_buffer_->StrideV(),
                     width, height);
  VideoCaptureInterface::FrameProcessing steps = GetFrameProcessing();
  steps.mirror = false;  // screens are not mirrored
  const VideoFrameOps::Buffer processed =
      VideoFrameOps::Process(VideoFrameOps::Buffer(frame_buffer_.get()), steps);
  DeliverFrame(webrtc::VideoFrame::Builder()
                   .set_video_frame_buffer(processed)
                   .set_timestamp_us(capture_time_us)
                   .set_rotation(webrtc::kVideoRotation_0)
                   .build());
}

}  // namespace zelvo
