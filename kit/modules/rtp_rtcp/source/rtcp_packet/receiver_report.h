/*
 * Declares the receiver report, filled block by block for sending or in one go by Parse.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RECEIVER_REPORT_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RECEIVER_REPORT_H_

#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/report_block.h"

namespace webrtc {
namespace rtcp {

// RR: report blocks only.
class ReceiverReport : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 201;
  // Largest value of the 5-bit count field in the RTCP header.
  static constexpr size_t kMaxNumberOfReportBlocks = 0x1F;

  bool Parse(const CommonHeader& packet);
  // Returns false and drops the block once 31 are held, so a caller with more sources needs
  // another report.
  bool AddReportBlock(const ReportBlock& block);
  const std::vector<ReportBlock>& report_blocks() const {
    return report_blocks_;
  }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  std::vector<ReportBlock> report_blocks_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RECEIVER_REPORT_H_
