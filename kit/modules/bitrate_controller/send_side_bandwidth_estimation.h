#ifndef MODULES_BITRATE_CONTROLLER_SEND_SIDE_BANDWIDTH_ESTIMATION_H_
#define MODULES_BITRATE_CONTROLLER_SEND_SIDE_BANDWIDTH_ESTIMATION_H_

#include <stdint.h>

#include <deque>
#include <mutex>
#include <utility>

namespace webrtc {

class Clock;

// The send rate of one connection, from what the far end reports: the loss
// in its report blocks (grow while it is low, cut while it is high, with
// moderate and high loss at low rates forcing growth and the cuts rationed
// per loss class and rate band), capped by its REMB and by the delay-based
// estimate; a start phase in which those estimates may raise the start
// rate, a back-off when the round trip grows very long and when feedback
// stops. Thread-safe: reports come from the transport's threads.
class SendSideBandwidthEstimation {
 public:
  struct Limits {
    int64_t min_bps = 100000;
    int64_t start_bps = 1000000;
    int64_t max_bps = 5000000;
  };

  // Loss classes of the rationed cuts: 10..19 %, 20..29 %, 30..39 %, and
  // the rest.
  static int LossCategory(float fraction);

  // `clock` must outlive the estimator. The quality-mode switch
  // ("ZVRTC-Encoder-RC-QUALITY-MODE") is read here, once.
  SendSideBandwidthEstimation(Clock* clock, const Limits& limits);
  explicit SendSideBandwidthEstimation(Clock* clock);
  ~SendSideBandwidthEstimation();
  SendSideBandwidthEstimation(const SendSideBandwidthEstimation&) = delete;
  SendSideBandwidthEstimation& operator=(const SendSideBandwidthEstimation&) =
      delete;

  // A report block: `fraction_lost` in 1/256, `rtt_ms` below 0 when not
  // known.
  void UpdateReceiverBlock(uint8_t fraction_lost, int64_t rtt_ms);
  // The far end's REMB; 0 or less lifts the cap.
  void UpdateReceiverEstimate(int64_t bitrate_bps);
  // An estimate from the delay of the packets; 0 or less lifts the cap.
  void UpdateDelayBasedEstimate(int64_t bitrate_bps);
  // Time passing without feedback (timeouts, the start phase).
  void UpdateEstimate();

  int64_t target_bps() const;

 private:
  void UpdateEstimateLocked(int64_t now_ms);
  // The caps of a new REMB or delay-based estimate, and in the start phase
  // the rate they may raise.
  void ApplyCapsLocked(int64_t now_ms);
  bool RaiseInStartPhaseLocked(int64_t now_ms);
  void UpdateMinHistoryLocked(int64_t now_ms);
  void ApplyLossRuleLocked(int64_t now_ms);
  bool ShouldForceIncreaseLocked(int category, float fraction) const;
  int DecreaseAllowanceLocked(int category, float fraction);
  int64_t CappedLocked(int64_t bps) const;
  void SetEstimateLocked(int64_t bps, int64_t now_ms);

  Clock* const clock_;
  const Limits limits_;
  const int64_t decrease_interval_ms_;

  mutable std::mutex mutex_;
  int64_t current_bps_;
  int64_t receiver_limit_bps_ = 0;
  int64_t delay_based_bps_ = 0;
  // The lowest rate of the last second, oldest first, for the increases.
  std::deque<std::pair<int64_t, int64_t>> min_bitrate_history_;
  int64_t first_report_ms_ = -1;
  int64_t last_feedback_ms_ = -1;
  int64_t last_loss_report_ms_ = -1;
  int64_t last_decrease_ms_ = -1;
  int64_t last_timeout_ms_ = -1;
  int64_t last_rtt_backoff_ms_ = -1;
  int64_t last_forced_increase_ms_ = -1;
  uint8_t last_fraction_lost_ = 0;
  bool has_decreased_since_last_loss_report_ = false;
  int64_t last_rtt_ms_ = 0;
  // Cuts made in the current episode of each loss class 10, 20 and 30.
  int decrease_counters_[3] = {0, 0, 0};
};

}  // namespace webrtc

#endif  // MODULES_BITRATE_CONTROLLER_SEND_SIDE_BANDWIDTH_ESTIMATION_H_
