#ifndef MODULES_RTP_RTCP_SOURCE_RECEIVE_STATISTICS_IMPL_H_
#define MODULES_RTP_RTCP_SOURCE_RECEIVE_STATISTICS_IMPL_H_

#include <deque>
#include <map>
#include <mutex>

#include "modules/rtp_rtcp/include/receive_statistics.h"

namespace webrtc {

class ReceiveStatisticsImpl : public ReceiveStatistics {
 public:
  explicit ReceiveStatisticsImpl(Clock* clock);
  ~ReceiveStatisticsImpl() override;

  void OnRtpPacket(const RtpPacketReceived& packet) override;
  void OnPacketRepaired(uint32_t ssrc, uint16_t sequence_number) override;
  bool GetStats(uint32_t ssrc, RtpReceiveStats* stats) const override;
  std::vector<rtcp::ReportBlock> RtcpReportBlocks(size_t max_blocks) override;

 private:
  struct Source {
    bool started = false;
    // The extended number of the first packet; after a restart of the
    // source's numbering it is moved so that nothing counts as lost.
    int64_t base_sequence_number = 0;
    // Wraps of the 16-bit sequence number, in the high bits.
    uint32_t cycles = 0;
    uint16_t max_sequence_number = 0;
    uint64_t received = 0;
    uint64_t bytes = 0;
    uint32_t received_prior = 0;
    uint32_t expected_prior = 0;
    double jitter_q4 = 0;  // jitter in RTP units, times 16
    int64_t last_transit = 0;
    bool has_transit = false;
    int64_t last_arrival_ms = -1;
    bool updated_since_report = false;
    // Repaired packets whose late originals are not to be counted again,
    // oldest first.
    std::deque<uint16_t> repaired;
  };

  static uint32_t ExtendedHighest(const Source& source) {
    return source.cycles + source.max_sequence_number;
  }
  static int64_t Expected(const Source& source) {
    return static_cast<int64_t>(ExtendedHighest(source)) -
           source.base_sequence_number + 1;
  }
  static void Restart(Source* source, uint16_t sequence_number);
  void UpdateSequence(Source* source, uint16_t sequence_number);
  // True (and forgotten) when `sequence_number` was counted as repaired.
  static bool ForgetRepaired(Source* source, uint16_t sequence_number);
  void UpdateJitter(Source* source,
                    const RtpPacketReceived& packet,
                    int64_t now_ms);

  Clock* const clock_;
  mutable std::mutex mutex_;
  std::map<uint32_t, Source> sources_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RECEIVE_STATISTICS_IMPL_H_
