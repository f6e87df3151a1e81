/*
 * Moves one bitrate estimate up or down with each loss report and keeps it between the configured
 * limits and under the latest REMB. Both inputs store their result through CappedLocked, so
 * target_bps just reads the stored value. One mutex guards the estimate, the REMB cap and both
 * timestamps, where a negative value means none yet.
 */
#include "modules/congestion_controller/loss_based_bitrate_estimator.h"

#include <algorithm>

namespace webrtc {

namespace {

constexpr int kLowLossThreshold = 5;    // 2 % of 256
constexpr int kHighLossThreshold = 26;  // 10 % of 256
constexpr double kIncreasePerSecond = 0.08;
constexpr int64_t kDecreaseIntervalMs = 300;
// An update after a long silence counts as at most this long.
constexpr int64_t kMaxIncreaseSpanMs = 1000;

}  // namespace

LossBasedBitrateEstimator::LossBasedBitrateEstimator()
    : LossBasedBitrateEstimator(Limits()) {}

LossBasedBitrateEstimator::LossBasedBitrateEstimator(const Limits& limits)
    : limits_(limits), estimate_bps_(limits.start_bps) {}

void LossBasedBitrateEstimator::OnReportBlock(uint8_t fraction_lost,
                                              int64_t now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first report counts as the full span, and a clock that steps back counts as zero.
  const int64_t span_ms =
      last_update_ms_ < 0
          ? kMaxIncreaseSpanMs
          : std::min(std::max<int64_t>(now_ms - last_update_ms_, 0),
                     kMaxIncreaseSpanMs);
  last_update_ms_ = now_ms;
  if (fraction_lost < kLowLossThreshold) {
    const double growth = 1.0 + kIncreasePerSecond * span_ms / 1000.0;
    // At least 1 kbps, so a low estimate does not creep forever.
    estimate_bps_ = std::max(static_cast<int64_t>(estimate_bps_ * growth),
                             estimate_bps_ + 1000);
  } else if (fraction_lost > kHighLossThreshold &&
             (last_decrease_ms_ < 0 ||
              now_ms - last_decrease_ms_ >= kDecreaseIntervalMs)) {
    last_decrease_ms_ = now_ms;
    // Dividing by 512 halves the 1/256 loss: a report of 128 (50 %) keeps 0.75 of the estimate.
    estimate_bps_ =
        static_cast<int64_t>(estimate_bps_ * (1.0 - fraction_lost / 512.0));
  }
  estimate_bps_ = CappedLocked(estimate_bps_);
}

void LossBasedBitrateEstimator::OnRemb(int64_t bitrate_bps) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A bitrate of zero or less lifts the cap; the estimate then climbs only through later low-loss
  // reports.
  remb_bps_ = bitrate_bps > 0 ? bitrate_bps : -1;
  estimate_bps_ = CappedLocked(estimate_bps_);
}

int64_t LossBasedBitrateEstimator::target_bps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return estimate_bps_;
}

int64_t LossBasedBitrateEstimator::CappedLocked(int64_t bps) const {
  int64_t max = limits_.max_bps;
  if (remb_bps_ > 0)
    max = std::min(max, remb_bps_);
  // The minimum is applied last, so it wins over a smaller REMB.
  return std::max(limits_.min_bps, std::min(bps, max));
}

}  // namespace webrtc
