/*
 * Feeds each group's delay variation through accumulation, smoothing and a line fit, then passes
 * the scaled slope to the detector. The order matters, as each step reads what the one before has
 * just stored.
 */
#include "modules/remote_bitrate_estimator/trendline_estimator.h"

#include <algorithm>

namespace webrtc {

namespace {

constexpr int kMaxNumDeltas = 60;

// The slope of the least-squares line through the points; the previous one
// when all points share one time.
double LinearFitSlope(const std::deque<std::pair<double, double>>& points,
                      double previous) {
  double sum_x = 0;
  double sum_y = 0;
  for (const auto& point : points) {
    sum_x += point.first;
    sum_y += point.second;
  }
  // The points must not be empty; the one caller passes a full window.
  const double mean_x = sum_x / points.size();
  const double mean_y = sum_y / points.size();
  double numerator = 0;
  double denominator = 0;
  for (const auto& point : points) {
    numerator += (point.first - mean_x) * (point.second - mean_y);
    denominator += (point.first - mean_x) * (point.first - mean_x);
  }
  return denominator == 0 ? previous : numerator / denominator;
}

}  // namespace

void TrendlineEstimator::Update(double arrival_delta_ms,
                                double send_delta_ms,
                                int64_t arrival_ms) {
  const double delta_ms = arrival_delta_ms - send_delta_ms;
  num_of_deltas_ = std::min(num_of_deltas_ + 1, 1000);
  if (first_arrival_ms_ < 0)
    first_arrival_ms_ = arrival_ms;
  accumulated_delay_ms_ += delta_ms;
  // A jump of the sum from 0 to 10 ms first shows as 1 ms.
  smoothed_delay_ms_ = kSmoothing * smoothed_delay_ms_ +
                       (1 - kSmoothing) * accumulated_delay_ms_;
  history_.emplace_back(static_cast<double>(arrival_ms - first_arrival_ms_),
                        smoothed_delay_ms_);
  if (history_.size() > kWindowSize)
    history_.pop_front();
  // Until the window is full the trend stays 0, yet the detector is still called for each delta.
  if (history_.size() == kWindowSize)
    trend_ = LinearFitSlope(history_, trend_);
  const double modified_trend =
      std::min(num_of_deltas_, kMaxNumDeltas) * trend_ * kThresholdGain;
  detector_.Detect(modified_trend, send_delta_ms, num_of_deltas_, arrival_ms);
}

}  // namespace webrtc
