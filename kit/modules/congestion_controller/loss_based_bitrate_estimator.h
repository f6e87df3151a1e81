#ifndef MODULES_CONGESTION_CONTROLLER_LOSS_BASED_BITRATE_ESTIMATOR_H_
#define MODULES_CONGESTION_CONTROLLER_LOSS_BASED_BITRATE_ESTIMATOR_H_

#include <stdint.h>

#include <mutex>

namespace webrtc {

// The send-side estimate of what the path carries, from the loss the far
// end reports: under 2 % loss it grows by 8 % a second, over 10 % it
// shrinks by half the loss, at most once per 300 ms; in between it holds.
// The far end's REMB caps it. Thread-safe.
class LossBasedBitrateEstimator {
 public:
  struct Limits {
    int64_t min_bps = 100000;
    int64_t start_bps = 1000000;
    int64_t max_bps = 5000000;
  };

  LossBasedBitrateEstimator();
  explicit LossBasedBitrateEstimator(const Limits& limits);

  // `fraction_lost` in 1/256 as report blocks carry it.
  void OnReportBlock(uint8_t fraction_lost, int64_t now_ms);
  void OnRemb(int64_t bitrate_bps);
  int64_t target_bps() const;

 private:
  int64_t CappedLocked(int64_t bps) const;

  const Limits limits_;
  mutable std::mutex mutex_;
  int64_t estimate_bps_;
  int64_t remb_bps_ = -1;
  int64_t last_update_ms_ = -1;
  int64_t last_decrease_ms_ = -1;
};

}  // namespace webrtc

#endif  // MODULES_CONGESTION_CONTROLLER_LOSS_BASED_BITRATE_ESTIMATOR_H_
