#include "modules/remote_bitrate_estimator/inter_arrival.h"

namespace webrtc {

bool InterArrival::BelongsToBurst(int64_t send_time_us,
                                  int64_t arrival_ms) const {
  const int64_t arrival_delta_ms = arrival_ms - current_.last_arrival_ms;
  const int64_t send_delta_ms = (send_time_us - current_.last_send_us) / 1000;
  return arrival_delta_ms - send_delta_ms < 0 &&
         arrival_delta_ms <= kBurstDeltaMs;
}

bool InterArrival::ComputeDeltas(int64_t send_time_us,
                                 int64_t arrival_ms,
                                 size_t size,
                                 Deltas* deltas) {
  bool computed = false;
  if (!current_.started()) {
    current_.first_send_us = send_time_us;
    current_.last_send_us = send_time_us;
    current_.first_arrival_ms = arrival_ms;
  } else if (send_time_us < current_.first_send_us) {
    // Reordered from an earlier group: it says nothing new.
    return false;
  } else if (send_time_us - current_.first_send_us > kGroupLengthUs &&
             !BelongsToBurst(send_time_us, arrival_ms)) {
    // A new group starts: the current one is complete.
    if (previous_.started()) {
      deltas->send_delta_us = current_.last_send_us - previous_.last_send_us;
      deltas->arrival_delta_ms =
          current_.last_arrival_ms - previous_.last_arrival_ms;
      deltas->size_delta = current_.size - previous_.size;
      computed = deltas->arrival_delta_ms >= 0;
    }
    previous_ = current_;
    current_ = Group();
    current_.first_send_us = send_time_us;
    current_.last_send_us = send_time_us;
    current_.first_arrival_ms = arrival_ms;
  }
  if (send_time_us > current_.last_send_us)
    current_.last_send_us = send_time_us;
  current_.last_arrival_ms = arrival_ms;
  current_.size += static_cast<int64_t>(size);
  return computed;
}

}  // namespace webrtc
