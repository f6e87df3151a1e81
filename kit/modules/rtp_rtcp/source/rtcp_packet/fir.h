/*
 * Declares the full intra request, built up with AddRequestTo before writing or replaced as a
 * whole by a successful Parse.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_FIR_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_FIR_H_

#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"

namespace webrtc {
namespace rtcp {

// Full intra request (RFC 5104 4.3.1): a key frame from each listed source.
class Fir : public RtcpPacket {
 public:
  static constexpr uint8_t kPacketType = 206;
  // Type 206 is also used by Pli and Remb, so this format value is what tells a FIR apart.
  static constexpr uint8_t kFeedbackMessageType = 4;
  struct Request {
    uint32_t ssrc;
    uint8_t seq_nr;
  };

  bool Parse(const CommonHeader& packet);
  // Duplicates are not merged: adding a source twice sends two entries.
  void AddRequestTo(uint32_t ssrc, uint8_t seq_num) {
    items_.push_back({ssrc, seq_num});
  }
  const std::vector<Request>& requests() const { return items_; }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  std::vector<Request> items_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_FIR_H_
