#ifndef MODULES_RTP_RTCP_SOURCE_RTP_PACKET_TO_SEND_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_PACKET_TO_SEND_H_

#include <stdint.h>

#include "modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {

// An outgoing packet with what the sender keeps beside the wire bytes.
class RtpPacketToSend : public RtpPacket {
 public:
  explicit RtpPacketToSend(const ExtensionManager* extensions)
      : RtpPacket(extensions) {}
  RtpPacketToSend(const ExtensionManager* extensions, size_t capacity)
      : RtpPacket(extensions, capacity) {}
  RtpPacketToSend(const RtpPacketToSend&) = default;
  RtpPacketToSend& operator=(const RtpPacketToSend&) = default;
  RtpPacketToSend(RtpPacketToSend&&) = default;
  RtpPacketToSend& operator=(RtpPacketToSend&&) = default;
  ~RtpPacketToSend() = default;

  int64_t capture_time_ms() const { return capture_time_ms_; }
  void set_capture_time_ms(int64_t time) { capture_time_ms_ = time; }

  RtpPacketMediaType packet_type() const { return packet_type_; }
  void set_packet_type(RtpPacketMediaType type) { packet_type_ = type; }

  bool allow_retransmission() const { return allow_retransmission_; }
  void set_allow_retransmission(bool allow) { allow_retransmission_ = allow; }

  // FEC packets (FlexFEC, RS-FEC) are flagged so the pacer and statistics
  // can tell them from media.
  bool is_fec() const { return is_fec_; }
  void set_is_fec(bool fec) { is_fec_ = fec; }

  // Writes a delta into a reserved video-timing extension value.
  void set_packetization_finish_time_ms(int64_t time);
  void set_pacer_exit_time_ms(int64_t time);
  void set_network_time_ms(int64_t time);

 private:
  void SetVideoTimingDelta(uint8_t offset, int64_t time);

  int64_t capture_time_ms_ = 0;
  RtpPacketMediaType packet_type_ = kVideo;
  bool allow_retransmission_ = false;
  bool is_fec_ = false;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_PACKET_TO_SEND_H_
