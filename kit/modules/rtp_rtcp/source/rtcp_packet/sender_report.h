/*
 * Holds one sender report, filled either by Parse from a received packet or by the setters before
 * Create. The setters store values as given, and only AddReportBlock can refuse, when the list is
 * full. BlockLength grows with the blocks, so size a buffer after adding them.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_SENDER_REPORT_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_SENDER_REPORT_H_

#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/report_block.h"

namespace webrtc {
namespace rtcp {

// SR (RFC 3550 6.4.1): the sender's clocks and counts, then report blocks.
class SenderReport : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 200;
  static constexpr size_t kMaxNumberOfReportBlocks = 0x1F;

  bool Parse(const CommonHeader& packet);

  // 64-bit NTP time: seconds in the high word, fraction in the low one.
  void SetNtp(uint64_t ntp) { ntp_ = ntp; }
  // Should name the same instant as the NTP time: receivers use the pair to map RTP time to wall
  // time.
  void SetRtpTimestamp(uint32_t timestamp) { rtp_timestamp_ = timestamp; }
  void SetPacketCount(uint32_t count) { sender_packet_count_ = count; }
  void SetOctetCount(uint32_t count) { sender_octet_count_ = count; }
  bool AddReportBlock(const ReportBlock& block);

  uint64_t ntp() const { return ntp_; }
  uint32_t rtp_timestamp() const { return rtp_timestamp_; }
  uint32_t sender_packet_count() const { return sender_packet_count_; }
  uint32_t sender_octet_count() const { return sender_octet_count_; }
  const std::vector<ReportBlock>& report_blocks() const {
    return report_blocks_;
  }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  // Sender SSRC 4, NTP time 8, RTP timestamp 4, packet count 4 and octet count 4 bytes.
  static constexpr size_t kSenderBaseLength = 24;

  uint64_t ntp_ = 0;
  uint32_t rtp_timestamp_ = 0;
  uint32_t sender_packet_count_ = 0;
  uint32_t sender_octet_count_ = 0;
  std::vector<ReportBlock> report_blocks_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_SENDER_REPORT_H_
