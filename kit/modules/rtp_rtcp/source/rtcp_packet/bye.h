/*
 * Declares the BYE packet, filled either by Parse from a received header or by the setters before
 * it is written out.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_BYE_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_BYE_H_

#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"

namespace webrtc {
namespace rtcp {

// BYE (RFC 3550 6.6): sources leaving, with an optional reason.
class Bye : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 203;

  bool Parse(const CommonHeader& packet);
  // Returns false and keeps the old list when given more than kMaxNumberOfCsrcs entries.
  bool SetCsrcs(std::vector<uint32_t> csrcs);
  void SetReason(std::string reason);

  const std::vector<uint32_t>& csrcs() const { return csrcs_; }
  const std::string& reason() const { return reason_; }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  // The 5-bit count field reaches 31, and the sender SSRC takes one place, which leaves 30.
  static constexpr size_t kMaxNumberOfCsrcs = 0x1F - 1;

  std::vector<uint32_t> csrcs_;
  std::string reason_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_BYE_H_
