/*
 * Keeps one target send rate and moves it on loss reports, receiver and delay-based estimates, and
 * the passing of time. The public methods read the clock, take the mutex and call the Locked
 * helpers, which expect it to be held. UpdateEstimateLocked picks one rule per call: start-phase
 * raise, round-trip back-off, loss rule or feedback timeout, else the present rate under the caps.
 * Each result goes through SetEstimateLocked, so the limits and caps hold after each change.
 */
#include "modules/bitrate_controller/send_side_bandwidth_estimation.h"

#include <algorithm>

#include "rtc_base/logging.h"
#include "system_wrappers/include/clock.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {

namespace {

// Counted from the first loss report, not from construction; before that report the start phase
// stays open.
constexpr int64_t kStartPhaseMs = 2000;
constexpr int64_t kMinHistoryMs = 1000;
// A loss report counts while it is younger than 1.2 times the longest
// interval between reports.
constexpr int64_t kMaxLossReportAgeMs = 6000;
// No feedback for three intervals: the path may be gone.
constexpr int64_t kFeedbackTimeoutMs = 3 * 1500;
constexpr int64_t kTimeoutIntervalMs = 1000;
constexpr double kTimeoutFactor = 0.8;
constexpr int64_t kRttLimitMs = 3000;
constexpr int64_t kRttBackoffIntervalMs = 300;
constexpr double kRttBackoffFactor = 0.5;
constexpr float kLowLossThreshold = 0.02f;
constexpr float kHighLossThreshold = 0.1f;
constexpr int64_t kForcedIncreaseIntervalMs = 1000;
constexpr int64_t kMinDecreasedBps = 200000;
// A rationed class allows this many cuts at once, and resets its counter.
constexpr int kUnlimited = 100;

// Rounds to the nearest kbps, so 800499 counts as 800 and 800500 as 801 in the band checks below.
int64_t Kbps(int64_t bps) {
  return (bps + 500) / 1000;
}

}  // namespace

// Truncates to whole percent: 64/256 is 25 and gives 20, while 25/256 is 9 and gives 40. Loss
// below 10 % thus shares class 40 with the heaviest loss; the callers' thresholds on the fraction
// tell them apart.
int SendSideBandwidthEstimation::LossCategory(float fraction) {
  const int percent = static_cast<int>(fraction * 100);
  if (percent >= 10 && percent < 40)
    return percent / 10 * 10;
  return 40;
}

SendSideBandwidthEstimation::SendSideBandwidthEstimation(Clock* clock)
    : SendSideBandwidthEstimation(clock, Limits()) {}

SendSideBandwidthEstimation::SendSideBandwidthEstimation(Clock* clock,
                                                         const Limits& limits)
    : clock_(clock),
      limits_(limits),
      decrease_interval_ms_(
          field_trial::IsEnabled("ZVRTC-Encoder-RC-QUALITY-MODE") ? 2000 : 300),
      current_bps_(limits.start_bps) {}

SendSideBandwidthEstimation::~SendSideBandwidthEstimation() = default;

void SendSideBandwidthEstimation::UpdateReceiverBlock(uint8_t fraction_lost,
                                                      int64_t rtt_ms) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_report_ms_ < 0)
    first_report_ms_ = now_ms;
  last_feedback_ms_ = now_ms;
  last_loss_report_ms_ = now_ms;
  last_fraction_lost_ = fraction_lost;
  // Each report permits one cut at most; ApplyLossRuleLocked sets the flag again once it has
  // tried.
  has_decreased_since_last_loss_report_ = false;
  if (rtt_ms >= 0)
    last_rtt_ms_ = rtt_ms;
  // A stretch of 10..19 % loss ends with a report of another class: its
  // cuts are counted afresh in the next one.
  if (LossCategory(fraction_lost / 256.0f) != 10)
    decrease_counters_[0] = 0;
  UpdateEstimateLocked(now_ms);
}

void SendSideBandwidthEstimation::UpdateReceiverEstimate(int64_t bitrate_bps) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_limit_bps_ = std::max<int64_t>(bitrate_bps, 0);
  // A REMB counts as feedback and holds off the timeout; the delay-based estimate does not touch
  // this time.
  last_feedback_ms_ = now_ms;
  ApplyCapsLocked(now_ms);
}

void SendSideBandwidthEstimation::UpdateDelayBasedEstimate(
    int64_t bitrate_bps) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  std::lock_guard<std::mutex> lock(mutex_);
  delay_based_bps_ = std::max<int64_t>(bitrate_bps, 0);
  ApplyCapsLocked(now_ms);
}

void SendSideBandwidthEstimation::UpdateEstimate() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  std::lock_guard<std::mutex> lock(mutex_);
  UpdateEstimateLocked(now_ms);
}

int64_t SendSideBandwidthEstimation::target_bps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_bps_;
}

bool SendSideBandwidthEstimation::RaiseInStartPhaseLocked(int64_t now_ms) {
  // Until loss shows, the far end's estimates may raise the start rate.
  const bool start_phase =
      first_report_ms_ < 0 || now_ms - first_report_ms_ < kStartPhaseMs;
  if (!start_phase || last_fraction_lost_ != 0)
    return false;
  const int64_t raised =
      std::max(current_bps_, std::max(receiver_limit_bps_, delay_based_bps_));
  if (raised <= current_bps_)
    return false;
  // The old minima would hold the next increase near the rate before the raise; SetEstimateLocked
  // starts the history again from the new rate.
  min_bitrate_history_.clear();
  SetEstimateLocked(raised, now_ms);
  return true;
}

void SendSideBandwidthEstimation::ApplyCapsLocked(int64_t now_ms) {
  // Setting the present rate again applies a new, lower cap at once. Lifting a cap does not bring
  // the earlier rate back; the rate has to grow again.
  if (!RaiseInStartPhaseLocked(now_ms))
    SetEstimateLocked(current_bps_, now_ms);
}

void SendSideBandwidthEstimation::UpdateEstimateLocked(int64_t now_ms) {
  if (RaiseInStartPhaseLocked(now_ms))
    return;
  // Must run before the loss rule, which reads the front of the history without testing for an
  // empty one.
  UpdateMinHistoryLocked(now_ms);
  if (last_loss_report_ms_ < 0) {
    SetEstimateLocked(current_bps_, now_ms);
    return;
  }
  if (now_ms - last_loss_report_ms_ < kMaxLossReportAgeMs) {
    // While the round trip is above 3 s the loss rule is skipped altogether: the rate is halved
    // every 300 ms at most, and calls in between only apply the caps again.
    if (last_rtt_ms_ > kRttLimitMs) {
      if (last_rtt_backoff_ms_ < 0 ||
          now_ms - last_rtt_backoff_ms_ >= kRttBackoffIntervalMs) {
        last_rtt_backoff_ms_ = now_ms;
        SetEstimateLocked(
            static_cast<int64_t>(current_bps_ * kRttBackoffFactor), now_ms);
        return;
      }
    } else {
      ApplyLossRuleLocked(now_ms);
      return;
    }
  } else if (now_ms - last_feedback_ms_ > kFeedbackTimeoutMs &&
             (last_timeout_ms_ < 0 ||
              now_ms - last_timeout_ms_ > kTimeoutIntervalMs)) {
    last_timeout_ms_ = now_ms;
    min_bitrate_history_.clear();
    SetEstimateLocked(static_cast<int64_t>(current_bps_ * kTimeoutFactor),
                      now_ms);
    return;
  }
  SetEstimateLocked(current_bps_, now_ms);
}

// Keeps times and rates both rising from front to back, so the front is the lowest rate in the
// window. With 800 and 950 kbps stored, a present rate of 900 removes the 950 and is appended
// after the 800. An entry is dropped once it is 1000 ms old.
void SendSideBandwidthEstimation::UpdateMinHistoryLocked(int64_t now_ms) {
  while (!min_bitrate_history_.empty() &&
         now_ms - min_bitrate_history_.front().first + 1 > kMinHistoryMs) {
    min_bitrate_history_.pop_front();
  }
  while (!min_bitrate_history_.empty() &&
         current_bps_ <= min_bitrate_history_.back().second) {
    min_bitrate_history_.pop_back();
  }
  min_bitrate_history_.emplace_back(now_ms, current_bps_);
}

void SendSideBandwidthEstimation::ApplyLossRuleLocked(int64_t now_ms) {
  const float fraction = last_fraction_lost_ / 256.0f;
  const int category = LossCategory(fraction);
  bool forced = false;
  // The interval is tested first, so forced growth happens at most once a second.
  if ((last_forced_increase_ms_ < 0 ||
       now_ms - last_forced_increase_ms_ >= kForcedIncreaseIntervalMs) &&
      ShouldForceIncreaseLocked(category, fraction)) {
    last_forced_increase_ms_ = now_ms;
    forced = true;
  }
  if (fraction <= kLowLossThreshold || forced) {
    // 8 % over the lowest rate of the last second, and 1 kbps.
    const int64_t lowest = min_bitrate_history_.front().second;
    // A lowest rate of 1000000 gives 1081000. Calls within the same second start from the same
    // lowest rate, so frequent calls do not compound the growth.
    SetEstimateLocked(static_cast<int64_t>(lowest * 1.08 + 0.5) + 1000, now_ms);
    return;
  }
  // The wait includes the last round trip, giving the effect of one cut time to show in the
  // reports before the next.
  if (fraction > kHighLossThreshold && !has_decreased_since_last_loss_report_ &&
      (last_decrease_ms_ < 0 ||
       now_ms - last_decrease_ms_ >= decrease_interval_ms_ + last_rtt_ms_)) {
    last_decrease_ms_ = now_ms;
    if (DecreaseAllowanceLocked(category, fraction) > 0) {
      // Cuts by half the loss fraction: 64/256 lost at 1000000 bps leaves 448/512 of it, 875000.
      // An allowance needs more than 200 kbps, so the floor does not raise the rate.
      const int64_t cut = current_bps_ * (512 - last_fraction_lost_) / 512;
      SetEstimateLocked(std::max(cut, kMinDecreasedBps), now_ms);
    }
    // Set even when the allowance refused the cut: the attempt uses up this report, and the
    // interval has started too.
    has_decreased_since_last_loss_report_ = true;
    return;
  }
  SetEstimateLocked(current_bps_, now_ms);
}

bool SendSideBandwidthEstimation::ShouldForceIncreaseLocked(
    int category,
    float fraction) const {
  const int64_t kbps = Kbps(current_bps_);
  // At 12 % loss the rate is pushed up at 700 kbps but not at 900. Class 40 does not force growth
  // at any rate.
  const bool increase = (category == 10 && kbps < 800) ||
                        ((category == 20 || category == 30) && kbps < 500);
  if (increase) {
    RTC_LOG(LS_VERBOSE) << "Increase on loss " << category << "(" << fraction
                        << ")"
                        << " bitrate " << current_bps_;
  }
  return increase;
}

// Returns a positive number when a cut may be made. For 25 % loss at 900 kbps successive calls
// give 3, 2, 1, then 0, as the counter goes up on each call, refused ones included. Above 1000
// kbps classes 20 and 30 are unlimited and their counters return to 0.
int SendSideBandwidthEstimation::DecreaseAllowanceLocked(int category,
                                                         float fraction) {
  const int64_t kbps = Kbps(current_bps_);
  int allowance = 0;
  int* counter = nullptr;
  switch (category) {
    case 10:
      allowance = kbps > 800 ? 4 : 0;
      counter = &decrease_counters_[0];
      break;
    case 20:
      allowance = kbps > 1000 ? kUnlimited : kbps > 500 ? 3 : 0;
      counter = &decrease_counters_[1];
      break;
    case 30:
      allowance = kbps > 1000 ? kUnlimited : kbps > 500 ? 2 : 0;
      counter = &decrease_counters_[2];
      break;
    default:
      // No counter here: this class is limited by the rate alone.
      allowance = kbps > 200 ? kUnlimited : 0;
      break;
  }
  const int before = counter ? *counter : 0;
  int result = allowance;
  bool reset = false;
  if (counter && allowance == kUnlimited) {
    *counter = 0;
    reset = true;
  } else if (counter) {
    result = allowance - *counter;
    ++*counter;
  }
  RTC_LOG(LS_VERBOSE) << "Decrease on loss " << category << "(" << fraction
                      << ")"
                      << " bitrate " << current_bps_ << ", max times "
                      << allowance << ", counter " << before
                      << (reset ? ", do reset counter" : "") << ", ret value "
                      << result;
  return result;
}

int64_t SendSideBandwidthEstimation::CappedLocked(int64_t bps) const {
  int64_t max = limits_.max_bps;
  if (receiver_limit_bps_ > 0)
    max = std::min(max, receiver_limit_bps_);
  if (delay_based_bps_ > 0)
    max = std::min(max, delay_based_bps_);
  // The minimum is applied last and wins over the caps: with the default limits, a REMB of 50000
  // still leaves 100000.
  return std::max(limits_.min_bps, std::min(bps, max));
}

void SendSideBandwidthEstimation::SetEstimateLocked(int64_t bps,
                                                    int64_t now_ms) {
  // After construction this is the one place that writes the rate; the start rate itself is not
  // capped until the first update.
  current_bps_ = CappedLocked(bps);
  if (min_bitrate_history_.empty())
    min_bitrate_history_.emplace_back(now_ms, current_bps_);
}

}  // namespace webrtc
