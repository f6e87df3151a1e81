/*
 * Declares the picture loss indication, which adds a single media SSRC to the sender SSRC of the
 * base class.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_PLI_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_PLI_H_

#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"

namespace webrtc {
namespace rtcp {

// Picture loss indication (RFC 4585 6.3.1): a key frame is wanted.
class Pli : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 206;
  // Fir and Remb use packet type 206 as well; Parse needs this value to tell them apart.
  static constexpr uint8_t kFeedbackMessageType = 1;

  bool Parse(const CommonHeader& packet);
  void SetMediaSsrc(uint32_t ssrc) { media_ssrc_ = ssrc; }
  uint32_t media_ssrc() const { return media_ssrc_; }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  uint32_t media_ssrc_ = 0;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_PLI_H_
