#ifndef MODULES_REMOTE_BITRATE_ESTIMATOR_TRENDLINE_ESTIMATOR_H_
#define MODULES_REMOTE_BITRATE_ESTIMATOR_TRENDLINE_ESTIMATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <utility>

#include "modules/remote_bitrate_estimator/overuse_detector.h"

namespace webrtc {

// The trend of the queueing delay: the one-way delay variations of the
// packet groups are accumulated and smoothed, and the slope of a
// least-squares line through the last kWindowSize of them against arrival
// time says whether a queue is building. The slope, scaled, goes to the
// over-use detector. Used from one thread.
class TrendlineEstimator {
 public:
  static constexpr size_t kWindowSize = 20;
  static constexpr double kSmoothing = 0.9;
  static constexpr double kThresholdGain = 4.0;

  void Update(double arrival_delta_ms,
              double send_delta_ms,
              int64_t arrival_ms);
  BandwidthUsage State() const { return detector_.State(); }
  double trend() const { return trend_; }

 private:
  OveruseDetector detector_;
  int num_of_deltas_ = 0;
  int64_t first_arrival_ms_ = -1;
  double accumulated_delay_ms_ = 0;
  double smoothed_delay_ms_ = 0;
  // (arrival time since the first, smoothed accumulated delay).
  std::deque<std::pair<double, double>> history_;
  double trend_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_REMOTE_BITRATE_ESTIMATOR_TRENDLINE_ESTIMATOR_H_
