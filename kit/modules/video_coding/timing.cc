/*
 * Maps RTP timestamps to local render times. IncomingTimestamp learns the offset between the
 * sender's clock and the local one; RenderTimeMs adds that offset and the delay to a timestamp,
 * and MaxWaitingTimeMs takes off what decoding and rendering still need. Once UpdateCurrentDelay
 * has run, a new target reaches RenderTimeMs only through its next call.
 */
#include "modules/video_coding/timing.h"

#include <algorithm>
#include <cmath>

namespace webrtc {
namespace video_coding {
namespace {

constexpr double kRtpTicksPerMs = 90.0;
constexpr int64_t kOffsetWindowMs = 10000;
// How fast the delay comes down: milliseconds per millisecond of time.
constexpr double kDelayDecreasePerMs = 0.05;
constexpr double kDecodeTimeAlpha = 0.1;

}  // namespace

constexpr int64_t Timing::kRenderDelayMs;

Timing::Timing() = default;
Timing::~Timing() = default;

void Timing::IncomingTimestamp(uint32_t rtp_timestamp, int64_t now_ms) {
  const int64_t timestamp = unwrapper_.Unwrap(rtp_timestamp);
  const double offset = now_ms - timestamp / kRtpTicksPerMs;
  if (!last_timestamp_) {
    offset_current_ms_ = offset_previous_ms_ = offset;
    window_start_ms_ = now_ms;
  } else if (now_ms - window_start_ms_ >= kOffsetWindowMs) {
    // The finished window's minimum is kept, since the new window starts from a single sample that
    // may have come late.
    offset_previous_ms_ = offset_current_ms_;
    offset_current_ms_ = offset;
    window_start_ms_ = now_ms;
  } else {
    offset_current_ms_ = std::min(offset_current_ms_, offset);
  }
  last_timestamp_ = timestamp;
}

void Timing::ResetMapping() {
  // The old offsets stay in place until the next IncomingTimestamp, which finds last_timestamp_
  // empty and overwrites both.
  unwrapper_ = TimestampUnwrapper();
  last_timestamp_.reset();
}

void Timing::SetJitterDelayMs(int64_t jitter_delay_ms) {
  jitter_delay_ms_ = std::max<int64_t>(jitter_delay_ms, 0);
}

void Timing::AddDecodeTime(int64_t decode_time_ms) {
  // With 20 ms held, a 30 ms sample gives 30 and a 10 ms sample gives 19.
  const double sample = std::max<int64_t>(decode_time_ms, 0);
  if (!has_decode_time_) {
    decode_time_ms_ = sample;
    has_decode_time_ = true;
    return;
  }
  // A slow decode counts at once, a fast one slowly: a frame decoded
  // later than planned is late on screen.
  if (sample > decode_time_ms_)
    decode_time_ms_ = sample;
  else
    decode_time_ms_ += kDecodeTimeAlpha * (sample - decode_time_ms_);
}

int64_t Timing::DecodeTimeMs() const {
  return std::llround(decode_time_ms_);
}

int64_t Timing::TargetDelayMs() const {
  return jitter_delay_ms_ + DecodeTimeMs() + kRenderDelayMs;
}

void Timing::UpdateCurrentDelay(int64_t now_ms) {
  const int64_t target = TargetDelayMs();
  // A negative delay means none is set yet, so the first call takes the whole target.
  if (current_delay_ms_ < 0 || target >= current_delay_ms_) {
    current_delay_ms_ = target;
  } else if (last_update_ms_ >= 0) {
    const int64_t step =
        static_cast<int64_t>((now_ms - last_update_ms_) * kDelayDecreasePerMs);
    current_delay_ms_ = std::max(target, current_delay_ms_ - step);
  }
  last_update_ms_ = now_ms;
}

int64_t Timing::RenderTimeMs(uint32_t rtp_timestamp) const {
  // Timestamp 90000 is 1000 ms; with offset 4000 and delay 60 it renders at 5060.
  const double offset = std::min(offset_current_ms_, offset_previous_ms_);
  const int64_t delay =
      current_delay_ms_ >= 0 ? current_delay_ms_ : TargetDelayMs();
  return std::llround(unwrapper_.UnwrapWithoutUpdate(rtp_timestamp) /
                          kRtpTicksPerMs +
                      offset) +
         delay;
}

int64_t Timing::MaxWaitingTimeMs(uint32_t rtp_timestamp, int64_t now_ms) const {
  // Rendering at 5060, with now 5000, decoding 20 and rendering 10, leaves 30 ms to wait.
  return RenderTimeMs(rtp_timestamp) - now_ms - DecodeTimeMs() - kRenderDelayMs;
}

}  // namespace video_coding
}  // namespace webrtc
