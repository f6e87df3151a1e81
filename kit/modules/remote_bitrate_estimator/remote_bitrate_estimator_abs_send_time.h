#ifndef MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_ABS_SEND_TIME_H_
#define MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_ABS_SEND_TIME_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <mutex>
#include <utility>

#include "absl/types/optional.h"
#include "modules/remote_bitrate_estimator/aimd_rate_control.h"
#include "modules/remote_bitrate_estimator/inter_arrival.h"
#include "modules/remote_bitrate_estimator/trendline_estimator.h"

namespace webrtc {

// The receive side's estimate of what the path from the sender carries,
// from the delay of its packets: the abs-send-time of every received
// packet and its arrival give inter-arrival deltas per packet group, their
// trend over a window shows a building queue, the over-use detector reads
// it and the rate control turns it into the rate the REMB announces.
// Thread-safe: packets come from the transport's delivery thread, the
// estimate is read with the periodic RTCP.
class RemoteBitrateEstimatorAbsSendTime {
 public:
  // How often the rate control runs without a change of the signal.
  static constexpr int64_t kProcessIntervalMs = 500;
  static constexpr int64_t kRateWindowMs = 1000;

  // `send_time_24bits` as the abs-send-time extension carries it (6.18
  // fixed-point seconds); `size` the whole packet.
  void IncomingPacket(int64_t arrival_ms,
                      uint32_t send_time_24bits,
                      size_t size);
  absl::optional<int64_t> LatestEstimate() const;
  BandwidthUsage State() const;

 private:
  int64_t UnwrapSendTimeUsLocked(uint32_t send_time_24bits);
  int64_t IncomingRateLocked(int64_t now_ms);
  void UpdateEstimateLocked(int64_t now_ms);

  mutable std::mutex mutex_;
  InterArrival inter_arrival_;
  TrendlineEstimator trendline_;
  AimdRateControl rate_control_;
  // Arrival time and size of the packets of the rate window.
  std::deque<std::pair<int64_t, size_t>> window_;
  int64_t window_bytes_ = 0;
  int64_t first_arrival_ms_ = -1;
  uint32_t last_send_time_24_ = 0;
  int64_t send_time_wraps_ = 0;
  bool has_send_time_ = false;
  int64_t last_update_ms_ = -1;
  BandwidthUsage last_state_ = BandwidthUsage::kNormal;
};

}  // namespace webrtc

#endif  // MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_ABS_SEND_TIME_H_
