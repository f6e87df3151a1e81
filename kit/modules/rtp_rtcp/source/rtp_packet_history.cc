/*
 * Keeps copies of sent packets in a map by sequence number, with a queue of the same numbers in
 * insertion order to find the oldest. Storing and fetching both cull first-in entries that exceed
 * the count or age limit, and a fetch also enforces a minimum gap between resends. Public calls
 * that touch this state take the mutex.
 */
#include "modules/rtp_rtcp/source/rtp_packet_history.h"

#include <algorithm>

namespace webrtc {

constexpr size_t RtpPacketHistory::kDefaultMaxPackets;
constexpr int64_t RtpPacketHistory::kMaxAgeMs;
// Before C++17 this definition is required, as std::max below binds a reference to the constant.
constexpr int64_t RtpPacketHistory::kMinResendIntervalMs;

RtpPacketHistory::RtpPacketHistory(size_t max_packets)
    : max_packets_(std::max<size_t>(max_packets, 1)) {}

RtpPacketHistory::~RtpPacketHistory() = default;

void RtpPacketHistory::PutRtpPacket(const RtpPacketToSend& packet,
                                    int64_t send_time_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint16_t seq = packet.SequenceNumber();
  auto existing = packets_.find(seq);
  if (existing != packets_.end()) {
    // A sequence number came round again: the old packet is gone.
    order_.erase(std::find(order_.begin(), order_.end(), seq));
    packets_.erase(existing);
  }
  packets_.emplace(seq, StoredPacket{packet, send_time_ms, -1});
  order_.push_back(seq);
  // Culling after insertion lets the new packet push out the oldest one when the count limit is
  // exceeded.
  CullLocked(send_time_ms);
}

absl::optional<RtpPacketToSend> RtpPacketHistory::GetPacketForResend(
    uint16_t sequence_number,
    int64_t now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  CullLocked(now_ms);
  auto it = packets_.find(sequence_number);
  if (it == packets_.end())
    return absl::nullopt;
  StoredPacket& stored = it->second;
  // With a 40 ms round trip, a packet resent at 1000 is refused until 1040; with no round trip
  // set, the gap is 5 ms.
  const int64_t min_interval = std::max(rtt_ms_, kMinResendIntervalMs);
  if (stored.last_resend_ms >= 0 &&
      now_ms - stored.last_resend_ms < min_interval) {
    return absl::nullopt;
  }
  stored.last_resend_ms = now_ms;
  return stored.packet;
}

void RtpPacketHistory::SetRtt(int64_t rtt_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  rtt_ms_ = std::max<int64_t>(rtt_ms, 0);
}

size_t RtpPacketHistory::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return packets_.size();
}

// The caller must already hold mutex_, which is not recursive. Only the front is examined, so age
// culling relies on packets being stored in send-time order.
void RtpPacketHistory::CullLocked(int64_t now_ms) {
  while (!order_.empty()) {
    auto oldest = packets_.find(order_.front());
    const bool too_many = packets_.size() > max_packets_;
    const bool too_old = oldest != packets_.end() &&
                         now_ms - oldest->second.send_time_ms > kMaxAgeMs;
    if (!too_many && !too_old)
      break;
    if (oldest != packets_.end())
      packets_.erase(oldest);
    order_.pop_front();
  }
}

}  // namespace webrtc
