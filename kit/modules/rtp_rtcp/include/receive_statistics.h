#ifndef MODULES_RTP_RTCP_INCLUDE_RECEIVE_STATISTICS_H_
#define MODULES_RTP_RTCP_INCLUDE_RECEIVE_STATISTICS_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet/report_block.h"

namespace webrtc {

class Clock;
class RtpPacketReceived;

// What a receiver counted of one source (RFC 3550 6.4.1, A.3, A.8).
struct RtpReceiveStats {
  uint64_t packets_received = 0;
  uint64_t bytes_received = 0;
  // Expected minus received; negative with duplicates.
  int64_t packets_lost = 0;
  uint32_t extended_highest_sequence_number = 0;
  // Interarrival jitter in RTP timestamp units.
  uint32_t jitter = 0;
  int64_t last_packet_received_time_ms = -1;
};

// Per-SSRC receive counters and the report blocks built from them. Fed from
// the packet-receive path, read from the RTCP and statistics paths:
// thread-safe.
class ReceiveStatistics {
 public:
  virtual ~ReceiveStatistics() = default;

  static std::unique_ptr<ReceiveStatistics> Create(Clock* clock);

  // The packet's payload_type_frequency() drives the jitter; 0 leaves it.
  virtual void OnRtpPacket(const RtpPacketReceived& packet) = 0;
  // Lost packet `sequence_number` of `ssrc` came back by retransmission on
  // another SSRC or by FEC: it counts as received, so that the loss
  // reported is what repair left. Should the original still come after
  // all, it is not counted again.
  virtual void OnPacketRepaired(uint32_t ssrc, uint16_t sequence_number) = 0;
  // False for an SSRC that sent nothing.
  virtual bool GetStats(uint32_t ssrc, RtpReceiveStats* stats) const = 0;
  // One block per source heard since the last call, at most `max_blocks`;
  // the fraction lost covers the interval since the previous report.
  virtual std::vector<rtcp::ReportBlock> RtcpReportBlocks(
      size_t max_blocks) = 0;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_INCLUDE_RECEIVE_STATISTICS_H_
