#ifndef MODULES_CONGESTION_CONTROLLER_RECEIVE_SIDE_BITRATE_ESTIMATOR_H_
#define MODULES_CONGESTION_CONTROLLER_RECEIVE_SIDE_BITRATE_ESTIMATOR_H_

#include <stdint.h>

#include "absl/types/optional.h"

namespace webrtc {

// What the receiver tells the sender by REMB: while the loss stays low, the
// rate that arrived since the previous report with headroom to grow, and
// never less than kLowLossFloorBps, so that an encoder that is quiet for a
// while (a still picture) is not held down when the picture moves again;
// under high loss, the arrived rate cut by half the loss. Used from one
// thread.
class ReceiveSideBitrateEstimator {
 public:
  static constexpr double kHeadroom = 1.5;
  static constexpr int64_t kLowLossFloorBps = 1000000;
  static constexpr int64_t kMinEstimateBps = 50000;

  // `total_bytes` is the running count of media bytes received.
  // Nothing while less than a report interval has passed or nothing came.
  absl::optional<int64_t> Update(int64_t total_bytes,
                                 uint8_t fraction_lost,
                                 int64_t now_ms);

 private:
  int64_t last_bytes_ = -1;
  int64_t last_time_ms_ = -1;
};

}  // namespace webrtc

#endif  // MODULES_CONGESTION_CONTROLLER_RECEIVE_SIDE_BITRATE_ESTIMATOR_H_
