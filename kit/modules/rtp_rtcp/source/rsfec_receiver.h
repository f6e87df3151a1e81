#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVER_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVER_H_

#include <stdint.h>

#include <memory>

#include "absl/types/optional.h"
#include "modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"

namespace webrtc {

class Clock;

// The receiving half of RS-FEC for one protected video stream: sees every
// packet of the FEC stream and of the protected stream, and hands each
// media packet the coder rebuilds to the recovered-packet receiver.
// Received media packets are not delivered through it. Runs on the thread
// that delivers received packets; no lock. The recovered-packet receiver
// may hand a packet straight back, which its recovered mark turns away.
class RSfecReceiver {
 public:
  // `clock` and `recovered_packet_receiver` must outlive the receiver.
  RSfecReceiver(Clock* clock,
                uint32_t ssrc,
                uint32_t protected_media_ssrc,
                RecoveredPacketReceiver* recovered_packet_receiver);
  ~RSfecReceiver();
  RSfecReceiver(const RSfecReceiver&) = delete;
  RSfecReceiver& operator=(const RSfecReceiver&) = delete;

  void OnRtpPacket(const RtpPacketReceived& packet);

  int64_t fec_packets_received() const { return fec_packets_received_; }
  size_t packets_recovered() const { return fec_->total_recovered_packets(); }

 private:
  absl::optional<RSForwardErrorCorrection::ReceivedPacket> AddReceivedPacket(
      const RtpPacketReceived& packet);
  void ProcessReceivedPacket(
      const RSForwardErrorCorrection::ReceivedPacket& received_packet);

  const uint32_t ssrc_;
  const uint32_t protected_media_ssrc_;
  Clock* const clock_;
  RecoveredPacketReceiver* const recovered_packet_receiver_;
  const std::unique_ptr<RSForwardErrorCorrection> fec_;
  RSForwardErrorCorrection::RecoveredPacketList recovered_packets_;
  int64_t last_recovered_packet_log_ms_ = -1;
  int64_t fec_packets_received_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVER_H_
