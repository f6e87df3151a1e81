/*
 * Receives the decoded frames of one remote track and hands each to the listener, then to the
 * renderer, where these are set. OnFrame copies both pointers and their ids under mutex_, enters
 * the call gate and works on the copies unlocked; the setters swap the pointers under the same
 * mutex and then wait for the gate to empty. Beside this path, PlayQualityWindow sums long gaps
 * between frames for QosManager.
 */
#include "src/rtc/video_sink.h"

#include "api/video/i420_buffer.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/video_frame_callback.h"
#include "src/qos/qos_manager.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

constexpr int kVideoFreezeThresholdMs = 600;
constexpr int64_t kPlayQualityWindowMs = 60000;
constexpr int kI420Format = 1;

void ReportVideoPlayQuality(const std::string& track_id,
                            int freeze_ms,
                            int total_ms) {
  QosManager::GetInstance().ReportVideoPlayQuality(track_id, freeze_ms,
                                                   total_ms);
}

}  // namespace

PlayQualityWindow::PlayQualityWindow(int freeze_threshold_ms, Report report)
    : freeze_threshold_ms_(freeze_threshold_ms),
      report_(report),
      window_start_ms_(rtc::TimeMillis()) {}

// A gap over the threshold counts whole, not just its excess: with 600 ms, frames at 1000, 1040
// and 1840 add 800 for the second gap. A first_frame_ms_ of 0 means that the window has no frame
// yet, so its first frame has no gap to measure.
void PlayQualityWindow::OnFrame(const std::string& track_id) {
  const int64_t now = rtc::TimeMillis();
  if (first_frame_ms_ > 0 && now - last_frame_ms_ > freeze_threshold_ms_)
    freeze_total_ms_ += now - last_frame_ms_;
  if (first_frame_ms_ == 0)
    first_frame_ms_ = now;
  last_frame_ms_ = now;
  // The time is checked only when a frame comes, so a window closes with the first frame at or
  // after 60 s and can last longer.
  if (rtc::TimeMillis() - window_start_ms_ < kPlayQualityWindowMs)
    return;
  const int64_t duration = last_frame_ms_ - first_frame_ms_;
  // A window with a single frame has a duration of 0 and reports nothing.
  if (duration > 0) {
    report_(track_id, static_cast<int>(freeze_total_ms_),
            static_cast<int>(duration));
  }
  first_frame_ms_ = 0;
  freeze_total_ms_ = 0;
  window_start_ms_ = rtc::TimeMillis();
}

VideoSink::VideoSink()
    : play_quality_(kVideoFreezeThresholdMs, &ReportVideoPlayQuality) {}

VideoSink::~VideoSink() = default;

void VideoSink::SetRenderCallback(const std::string& track_id,
                                  VideoFrameCallback* renderer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    track_id_ = track_id;
    renderer_ = renderer;
  }
  // Waits outside the lock, since a new OnFrame needs mutex_ to proceed while an earlier call with
  // the old pointer finishes.
  calls_.WaitIdle();
}

void VideoSink::SetFrameListener(const std::string& user_id,
                                 const std::string& track_id,
                                 ZVVideoFrameListener* listener) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    user_id_ = user_id;
    // Shared with SetRenderCallback: the id set last goes to both receivers and to telemetry.
    track_id_ = track_id;
    frame_listener_ = listener;
  }
  calls_.WaitIdle();
}

void VideoSink::OnFrame(const webrtc::VideoFrame& frame) {
  VideoFrameCallback* renderer;
  ZVVideoFrameListener* listener;
  std::string user_id;
  std::string track_id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    renderer = renderer_;
    listener = frame_listener_;
    user_id = user_id_;
    track_id = track_id_;
    // Entered under the lock that the setters take, so a setter that
    // replaced these pointers waits for this call.
    calls_.Enter();
  }
  ListenerCallExit exit(&calls_);

  if (!first_frame_reported_) {
    first_frame_reported_ = true;
    QosManager::GetInstance().ReportFirstFrameDecoded(track_id);
  }
  play_quality_.OnFrame(track_id);
  if (listener)
    DeliverToListener(frame, listener, user_id, track_id);
  if (renderer)
    renderer->OnVideoFrame(track_id, frame);
}

void VideoSink::DeliverToListener(const webrtc::VideoFrame& frame,
                                  ZVVideoFrameListener* listener,
                                  const std::string& user_id,
                                  const std::string& track_id) {
  rtc::scoped_refptr<webrtc::I420BufferInterface> i420 =
      frame.video_frame_buffer() ? frame.video_frame_buffer()->ToI420()
                                 : nullptr;
  if (!i420)
    return;
  // The listener is given no rotation, so the pixels are turned first and the size is read
  // afterwards: 1280x720 turned by 90 degrees arrives as 720x1280.
  if (frame.rotation() != webrtc::kVideoRotation_0)
    i420 = webrtc::I420Buffer::Rotate(*i420, frame.rotation());
  const int width = i420->width();
  const int height = i420->height();
  rtc::ArrayView<const uint8_t> packed = packer_.Pack(
      i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(),
      i420->DataV(), i420->StrideV(), width, height);
  if (packed.empty()) {
    RTC_LOG(LS_INFO) << "zelvo::VideoSink::OnFrame Create frame buffer "
                        "failed, len:"
                     << I420FramePacker::PackedSize(width, height)
                     << ", width:" << width << ", height:" << height;
    // Only the listener misses this frame; OnFrame still goes on to the renderer.
    return;
  }
  listener->OnVideoFrame(user_id, track_id, packed.data(),
                         static_cast<int>(packed.size()), width, height,
                         kI420Format);
}

}  // namespace zelvo
