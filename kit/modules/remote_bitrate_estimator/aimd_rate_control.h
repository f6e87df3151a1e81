#ifndef MODULES_REMOTE_BITRATE_ESTIMATOR_AIMD_RATE_CONTROL_H_
#define MODULES_REMOTE_BITRATE_ESTIMATOR_AIMD_RATE_CONTROL_H_

#include <stdint.h>

#include "modules/remote_bitrate_estimator/overuse_detector.h"

namespace webrtc {

// The rate the receiver allows, driven by the over-use detector: it grows
// by 8 % a second while the path shows no queue, holds while a queue
// drains, and drops to 85 % of what arrives once a queue builds. Growth is
// capped at 1.5 times what arrives (10 kbps more), but never below
// kMinCapBps, so that an encoder that is quiet for a while is not held
// down when its picture moves again. Used from one thread.
class AimdRateControl {
 public:
  static constexpr double kBeta = 0.85;
  static constexpr int64_t kMinCapBps = 1000000;
  static constexpr int64_t kMinBps = 50000;
  static constexpr int64_t kMaxBps = 30000000;

  // `incoming_bps` below 0 when not yet known. Returns the estimate.
  int64_t Update(BandwidthUsage usage, int64_t incoming_bps, int64_t now_ms);
  bool initialized() const { return current_bps_ > 0; }
  int64_t estimate_bps() const { return current_bps_; }

 private:
  enum class State { kHold, kIncrease, kDecrease };

  int64_t current_bps_ = 0;
  State state_ = State::kIncrease;
  int64_t last_change_ms_ = -1;
};

}  // namespace webrtc

#endif  // MODULES_REMOTE_BITRATE_ESTIMATOR_AIMD_RATE_CONTROL_H_
