#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_NACK_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_NACK_H_

#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"

namespace webrtc {
namespace rtcp {

// Generic NACK (RFC 4585 6.2.1): lost sequence numbers of one media source.
class Nack : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 205;
  static constexpr uint8_t kFeedbackMessageType = 1;

  bool Parse(const CommonHeader& packet);
  void SetMediaSsrc(uint32_t ssrc) { media_ssrc_ = ssrc; }
  // Sequence numbers in send order; packed into PID/BLP items.
  void SetPacketIds(std::vector<uint16_t> ids);

  uint32_t media_ssrc() const { return media_ssrc_; }
  const std::vector<uint16_t>& packet_ids() const { return packet_ids_; }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  struct Item {
    uint16_t first_pid;
    uint16_t bitmask;
  };
  void Pack();

  uint32_t media_ssrc_ = 0;
  std::vector<uint16_t> packet_ids_;
  std::vector<Item> items_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_NACK_H_
