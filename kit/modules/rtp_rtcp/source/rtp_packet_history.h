#ifndef MODULES_RTP_RTCP_SOURCE_RTP_PACKET_HISTORY_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_PACKET_HISTORY_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <mutex>

#include "absl/types/optional.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"

namespace webrtc {

// The media packets of one SSRC sent lately, kept so that a NACK can be
// answered. Bounded by count and by age: a stalled network never makes it
// grow. A packet is resent at most once per round-trip time, so a burst of
// NACKs for the same loss costs one retransmission. Thread-safe.
class RtpPacketHistory {
 public:
  static constexpr size_t kDefaultMaxPackets = 600;
  static constexpr int64_t kMaxAgeMs = 3000;
  static constexpr int64_t kMinResendIntervalMs = 5;

  explicit RtpPacketHistory(size_t max_packets = kDefaultMaxPackets);
  ~RtpPacketHistory();
  RtpPacketHistory(const RtpPacketHistory&) = delete;
  RtpPacketHistory& operator=(const RtpPacketHistory&) = delete;

  void PutRtpPacket(const RtpPacketToSend& packet, int64_t send_time_ms);
  // The stored packet, unless it is unknown, too old, or was resent less
  // than one round-trip time ago; marks it resent at `now_ms`.
  absl::optional<RtpPacketToSend> GetPacketForResend(uint16_t sequence_number,
                                                     int64_t now_ms);
  void SetRtt(int64_t rtt_ms);
  size_t size() const;

 private:
  struct StoredPacket {
    RtpPacketToSend packet;
    int64_t send_time_ms = 0;
    int64_t last_resend_ms = -1;
  };

  void CullLocked(int64_t now_ms);

  const size_t max_packets_;
  mutable std::mutex mutex_;
  // Sequence numbers in sending order, oldest first.
  std::deque<uint16_t> order_;
  std::map<uint16_t, StoredPacket> packets_;
  int64_t rtt_ms_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_PACKET_HISTORY_H_
