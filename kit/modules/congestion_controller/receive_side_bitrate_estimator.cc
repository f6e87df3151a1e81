/*
 * Turns a running byte count into a bitrate to report, measured between two accepted calls and
 * scaled by the loss.
 */
#include "modules/congestion_controller/receive_side_bitrate_estimator.h"

#include <algorithm>

namespace webrtc {

namespace {

constexpr int64_t kMinIntervalMs = 500;
constexpr int kHighLossThreshold = 26;  // 10 % of 256

}  // namespace

constexpr double ReceiveSideBitrateEstimator::kHeadroom;
// std::max binds references to the two bitrate constants, which before C++17 requires these
// definitions.
constexpr int64_t ReceiveSideBitrateEstimator::kLowLossFloorBps;
constexpr int64_t ReceiveSideBitrateEstimator::kMinEstimateBps;

absl::optional<int64_t> ReceiveSideBitrateEstimator::Update(
    int64_t total_bytes,
    uint8_t fraction_lost,
    int64_t now_ms) {
  if (last_time_ms_ < 0 || total_bytes < last_bytes_) {
    last_bytes_ = total_bytes;
    last_time_ms_ = now_ms;
    return absl::nullopt;
  }
  const int64_t elapsed_ms = now_ms - last_time_ms_;
  // The baseline stays put here, so these bytes count in the next full interval.
  if (elapsed_ms < kMinIntervalMs)
    return absl::nullopt;
  const int64_t bytes = total_bytes - last_bytes_;
  last_bytes_ = total_bytes;
  last_time_ms_ = now_ms;
  // The baseline has already moved, so silence does not dilute the next rate.
  if (bytes == 0)
    return absl::nullopt;  // a quiet sender: no word on the path
  // Bytes per millisecond times 8000 is bits per second: 62500 bytes in 500 ms give 1000000.
  const double incoming_bps = bytes * 8000.0 / elapsed_ms;
  if (fraction_lost > kHighLossThreshold) {
    return std::max(
        static_cast<int64_t>(incoming_bps * (1.0 - fraction_lost / 512.0)),
        kMinEstimateBps);
  }
  return std::max(static_cast<int64_t>(incoming_bps * kHeadroom),
                  kLowLossFloorBps);
}

}  // namespace webrtc
