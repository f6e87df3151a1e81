#include "modules/remote_bitrate_estimator/aimd_rate_control.h"

#include <algorithm>
#include <cmath>

namespace webrtc {

namespace {

constexpr double kIncreasePerSecond = 0.08;
// Growth after a long gap counts as at most a second.
constexpr int64_t kMaxIncreaseSpanMs = 1000;

}  // namespace

int64_t AimdRateControl::Update(BandwidthUsage usage,
                                int64_t incoming_bps,
                                int64_t now_ms) {
  if (current_bps_ == 0) {
    if (incoming_bps < 0)
      return 0;
    current_bps_ = std::max(incoming_bps, kMinBps);
    last_change_ms_ = now_ms;
  }
  switch (usage) {
    case BandwidthUsage::kOverusing:
      state_ = State::kDecrease;
      break;
    case BandwidthUsage::kUnderusing:
      state_ = State::kHold;
      break;
    case BandwidthUsage::kNormal:
      if (state_ == State::kHold || state_ == State::kDecrease)
        state_ = State::kIncrease;
      break;
  }
  const int64_t span_ms = std::min(
      std::max<int64_t>(now_ms - last_change_ms_, 0), kMaxIncreaseSpanMs);
  switch (state_) {
    case State::kHold:
      break;
    case State::kIncrease: {
      const double factor =
          std::pow(1.0 + kIncreasePerSecond, span_ms / 1000.0) - 1.0;
      current_bps_ += std::max<int64_t>(
          static_cast<int64_t>(current_bps_ * factor), span_ms > 0 ? 1000 : 0);
      if (incoming_bps >= 0) {
        const int64_t cap = std::max(
            static_cast<int64_t>(1.5 * incoming_bps) + 10000, kMinCapBps);
        current_bps_ = std::min(current_bps_, cap);
      }
      break;
    }
    case State::kDecrease:
      if (incoming_bps >= 0) {
        const int64_t decreased = static_cast<int64_t>(kBeta * incoming_bps);
        // Never above what was allowed before.
        current_bps_ = std::min(current_bps_, decreased);
      }
      // One cut per over-use; the next signal decides what follows.
      state_ = State::kHold;
      break;
  }
  current_bps_ = std::max(kMinBps, std::min(current_bps_, kMaxBps));
  last_change_ms_ = now_ms;
  return current_bps_;
}

}  // namespace webrtc
