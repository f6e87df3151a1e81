#ifndef MODULES_REMOTE_BITRATE_ESTIMATOR_INTER_ARRIVAL_H_
#define MODULES_REMOTE_BITRATE_ESTIMATOR_INTER_ARRIVAL_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Groups received packets by their send time (packets sent within
// kGroupLengthUs of a group's first one form a group, as a frame's packets
// do) and gives, for each group that completes, how much later it was sent
// and how much later it arrived than the group before. Used from one
// thread.
class InterArrival {
 public:
  static constexpr int64_t kGroupLengthUs = 5000;
  // Groups whose arrivals come closer than this together than their send
  // times are a burst after a queue and are merged.
  static constexpr int64_t kBurstDeltaMs = 5;

  struct Deltas {
    int64_t send_delta_us = 0;
    int64_t arrival_delta_ms = 0;
    int64_t size_delta = 0;
  };

  // `send_time_us` unwrapped; false until two groups have completed.
  bool ComputeDeltas(int64_t send_time_us,
                     int64_t arrival_ms,
                     size_t size,
                     Deltas* deltas);

 private:
  struct Group {
    bool started() const { return first_send_us >= 0; }
    int64_t first_send_us = -1;
    int64_t last_send_us = -1;
    int64_t first_arrival_ms = -1;
    int64_t last_arrival_ms = -1;
    int64_t size = 0;
  };

  bool BelongsToBurst(int64_t send_time_us, int64_t arrival_ms) const;

  Group current_;
  Group previous_;
};

}  // namespace webrtc

#endif  // MODULES_REMOTE_BITRATE_ESTIMATOR_INTER_ARRIVAL_H_
