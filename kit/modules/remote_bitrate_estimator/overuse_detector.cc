#include "modules/remote_bitrate_estimator/overuse_detector.h"

#include <algorithm>
#include <cmath>

namespace webrtc {

namespace {

constexpr double kOverUsingTimeThresholdMs = 10;
constexpr double kUp = 0.0087;
constexpr double kDown = 0.039;
constexpr double kMaxAdaptOffset = 15;
constexpr int64_t kMaxTimeDeltaMs = 100;
constexpr double kMinThreshold = 6;
constexpr double kMaxThreshold = 600;

}  // namespace

BandwidthUsage OveruseDetector::Detect(double modified_trend,
                                       double send_delta_ms,
                                       int num_of_deltas,
                                       int64_t now_ms) {
  if (num_of_deltas < 2)
    return BandwidthUsage::kNormal;
  if (modified_trend > threshold_) {
    if (time_over_using_ms_ < 0)
      time_over_using_ms_ = send_delta_ms / 2;
    else
      time_over_using_ms_ += send_delta_ms;
    ++overuse_counter_;
    if (time_over_using_ms_ > kOverUsingTimeThresholdMs &&
        overuse_counter_ > 1 && modified_trend >= previous_trend_) {
      time_over_using_ms_ = 0;
      overuse_counter_ = 0;
      state_ = BandwidthUsage::kOverusing;
    }
  } else if (modified_trend < -threshold_) {
    time_over_using_ms_ = -1;
    overuse_counter_ = 0;
    state_ = BandwidthUsage::kUnderusing;
  } else {
    time_over_using_ms_ = -1;
    overuse_counter_ = 0;
    state_ = BandwidthUsage::kNormal;
  }
  previous_trend_ = modified_trend;
  UpdateThreshold(modified_trend, now_ms);
  return state_;
}

void OveruseDetector::UpdateThreshold(double modified_trend, int64_t now_ms) {
  if (last_update_ms_ < 0)
    last_update_ms_ = now_ms;
  const double magnitude = std::fabs(modified_trend);
  // A spike far above the threshold (a re-route, a stall) does not drag it.
  if (magnitude > threshold_ + kMaxAdaptOffset) {
    last_update_ms_ = now_ms;
    return;
  }
  const double k = magnitude < threshold_ ? kDown : kUp;
  const int64_t dt = std::min(now_ms - last_update_ms_, kMaxTimeDeltaMs);
  threshold_ += k * (magnitude - threshold_) * dt;
  threshold_ = std::max(kMinThreshold, std::min(threshold_, kMaxThreshold));
  last_update_ms_ = now_ms;
}

}  // namespace webrtc
