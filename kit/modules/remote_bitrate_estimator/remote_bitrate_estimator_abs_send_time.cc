/*
 * Turns packet send and arrival times into a bandwidth estimate, with arrival times as the only
 * clock. Under one mutex, a packet joins the rate window, its send time is unwrapped, and any
 * delta this yields feeds the trend. The rate control then runs when over-use begins or its
 * interval has passed. Methods ending in Locked expect mutex_ to be held already.
 */
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"

namespace webrtc {

namespace {

constexpr uint32_t kSendTimeWrap = 1 << 24;
// 2^18 units of the 24-bit send time make a second.
constexpr int64_t kSendTimeUnitsPerSecond = 1 << 18;

}  // namespace

// With 16777000 last and 200 now, the step of -16776800 counts one wrap, and 16777416 units give
// 64000762 us. A late packet from before the wrap takes the count back down, and the next one
// after it raises it again.
int64_t RemoteBitrateEstimatorAbsSendTime::UnwrapSendTimeUsLocked(
    uint32_t send_time_24bits) {
  send_time_24bits &= kSendTimeWrap - 1;
  if (has_send_time_) {
    // A jump back by more than half the range is a wrap (every 64 s).
    const int64_t diff = static_cast<int64_t>(send_time_24bits) -
                         static_cast<int64_t>(last_send_time_24_);
    if (diff < -static_cast<int64_t>(kSendTimeWrap / 2))
      ++send_time_wraps_;
    else if (diff > static_cast<int64_t>(kSendTimeWrap / 2) &&
             send_time_wraps_ > 0)
      --send_time_wraps_;
  }
  has_send_time_ = true;
  last_send_time_24_ = send_time_24bits;
  const int64_t units = send_time_wraps_ * kSendTimeWrap + send_time_24bits;
  return units * 1000000 / kSendTimeUnitsPerSecond;
}

int64_t RemoteBitrateEstimatorAbsSendTime::IncomingRateLocked(int64_t now_ms) {
  // A packet exactly kRateWindowMs old leaves too; its bytes go with it, so window_bytes_ stays
  // the sum of the deque.
  while (!window_.empty() && now_ms - window_.front().first >= kRateWindowMs) {
    window_bytes_ -= static_cast<int64_t>(window_.front().second);
    window_.pop_front();
  }
  // Not before a whole window has been seen.
  if (first_arrival_ms_ < 0 || now_ms - first_arrival_ms_ < kRateWindowMs)
    return -1;
  // Bytes per window become bits per second: 125000 bytes in 1000 ms give 1000000.
  return window_bytes_ * 8000 / kRateWindowMs;
}

void RemoteBitrateEstimatorAbsSendTime::IncomingPacket(
    int64_t arrival_ms,
    uint32_t send_time_24bits,
    size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_arrival_ms_ < 0)
    first_arrival_ms_ = arrival_ms;
  window_.emplace_back(arrival_ms, size);
  window_bytes_ += static_cast<int64_t>(size);
  const int64_t send_time_us = UnwrapSendTimeUsLocked(send_time_24bits);
  InterArrival::Deltas deltas;
  if (inter_arrival_.ComputeDeltas(send_time_us, arrival_ms, size, &deltas)) {
    trendline_.Update(static_cast<double>(deltas.arrival_delta_ms),
                      deltas.send_delta_us / 1000.0, arrival_ms);
  }
  const BandwidthUsage state = trendline_.State();
  // Over-use is acted on at once; otherwise the control runs periodically.
  const bool overuse_began = state == BandwidthUsage::kOverusing &&
                             last_state_ != BandwidthUsage::kOverusing;
  if (overuse_began || last_update_ms_ < 0 ||
      arrival_ms - last_update_ms_ >= kProcessIntervalMs) {
    UpdateEstimateLocked(arrival_ms);
  }
  // Stored after the comparison above, so a lasting over-use skips the interval only on its first
  // packet.
  last_state_ = state;
}

void RemoteBitrateEstimatorAbsSendTime::UpdateEstimateLocked(int64_t now_ms) {
  // On the early return last_update_ms_ stays unchanged; while it is still -1, the next packet
  // tries again.
  const int64_t incoming = IncomingRateLocked(now_ms);
  if (incoming < 0 && !rate_control_.initialized())
    return;
  rate_control_.Update(trendline_.State(), incoming, now_ms);
  last_update_ms_ = now_ms;
}

absl::optional<int64_t> RemoteBitrateEstimatorAbsSendTime::LatestEstimate()
    const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!rate_control_.initialized())
    return absl::nullopt;
  return rate_control_.estimate_bps();
}

BandwidthUsage RemoteBitrateEstimatorAbsSendTime::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trendline_.State();
}

}  // namespace webrtc
