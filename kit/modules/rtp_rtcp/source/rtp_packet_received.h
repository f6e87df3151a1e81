/*
 * Extends the parsed packet with receive-side facts that are not in the wire bytes: arrival time,
 * payload clock frequency and whether it was recovered. They are plain values set by the caller,
 * apart from parsing.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_

#include <stdint.h>

#include "modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {

// An incoming packet with its arrival time and how it came to be.
class RtpPacketReceived : public RtpPacket {
 public:
  RtpPacketReceived() = default;
  explicit RtpPacketReceived(const ExtensionManager* extensions)
      : RtpPacket(extensions) {}
  RtpPacketReceived(const RtpPacketReceived&) = default;
  RtpPacketReceived& operator=(const RtpPacketReceived&) = default;
  RtpPacketReceived(RtpPacketReceived&&) = default;
  RtpPacketReceived& operator=(RtpPacketReceived&&) = default;
  ~RtpPacketReceived() = default;

  int64_t arrival_time_ms() const { return arrival_time_ms_; }
  void set_arrival_time_ms(int64_t time) { arrival_time_ms_ = time; }

  // Rebuilt by forward error correction rather than received.
  bool recovered() const { return recovered_; }
  void set_recovered(bool value) { recovered_ = value; }

  int payload_type_frequency() const { return payload_type_frequency_; }
  void set_payload_type_frequency(int value) {
    payload_type_frequency_ = value;
  }

 private:
  // Parse() does not touch these members, so an object reused for another packet keeps the old
  // values until they are set again. Zero is also the value before any setter has run.
  int64_t arrival_time_ms_ = 0;
  int payload_type_frequency_ = 0;
  bool recovered_ = false;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_PACKET_RECEIVED_H_
