#include "modules/rtp_rtcp/source/rsfec_receiver.h"

#include <cstring>

#include "modules/rtp_rtcp/source/rsfec_format.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {

namespace {

constexpr int64_t kPacketLogIntervalMs = 10000;
// The smallest FEC payload: a header, one listed length and at least a
// little of the block.
constexpr size_t kMinFecPayloadBytes = 20;

}  // namespace

RSfecReceiver::RSfecReceiver(Clock* clock,
                             uint32_t ssrc,
                             uint32_t protected_media_ssrc,
                             RecoveredPacketReceiver* recovered_packet_receiver)
    : ssrc_(ssrc),
      protected_media_ssrc_(protected_media_ssrc),
      clock_(clock),
      recovered_packet_receiver_(recovered_packet_receiver),
      fec_(RSForwardErrorCorrection::CreateRsFec(ssrc,
                                                 protected_media_ssrc,
                                                 0,
                                                 clock)) {}

RSfecReceiver::~RSfecReceiver() {
  recovered_packets_.clear();
}

void RSfecReceiver::OnRtpPacket(const RtpPacketReceived& packet) {
  // A packet this receiver rebuilt, on its way back through the receive
  // path.
  if (packet.recovered())
    return;
  absl::optional<RSForwardErrorCorrection::ReceivedPacket> received =
      AddReceivedPacket(packet);
  if (received)
    ProcessReceivedPacket(*received);
}

absl::optional<RSForwardErrorCorrection::ReceivedPacket>
RSfecReceiver::AddReceivedPacket(const RtpPacketReceived& packet) {
  RSForwardErrorCorrection::ReceivedPacket received;
  received.seq_num = packet.SequenceNumber();
  received.ssrc = packet.Ssrc();
  if (received.ssrc == ssrc_) {
    if (packet.payload_size() < kMinFecPayloadBytes) {
      RTC_LOG(LS_WARNING) << "Truncated RSFEC packet, discarding.";
      return absl::nullopt;
    }
    if (packet.payload_size() > kRsFecPacketBufferBytes)
      return absl::nullopt;
    ++fec_packets_received_;
    received.is_fec = true;
    received.pkt = new RSForwardErrorCorrection::Packet();
    std::memcpy(received.pkt->data, packet.payload().data(),
                packet.payload_size());
    received.pkt->length = packet.payload_size();
    return received;
  }
  if (received.ssrc == protected_media_ssrc_) {
    if (packet.size() > kRsFecPacketBufferBytes)
      return absl::nullopt;
    received.is_fec = false;
    received.pkt = new RSForwardErrorCorrection::Packet();
    std::memcpy(received.pkt->data, packet.data(), packet.size());
    received.pkt->length = packet.size();
    received.pkt->header_length = static_cast<uint32_t>(packet.headers_size());
    return received;
  }
  return absl::nullopt;
}

void RSfecReceiver::ProcessReceivedPacket(
    const RSForwardErrorCorrection::ReceivedPacket& received_packet) {
  fec_->DecodeRsFec(received_packet, &recovered_packets_);
  for (auto it = recovered_packets_.begin(); it != recovered_packets_.end();) {
    RSForwardErrorCorrection::RecoveredPacket* entry = it->get();
    if (entry->claimed) {
      it = recovered_packets_.erase(it);
      continue;
    }
    if (!entry->returned) {
      // Marked first: the receiver may come back here with the packet.
      entry->returned = true;
      rtc::scoped_refptr<RSForwardErrorCorrection::Packet> packet = entry->pkt;
      const int64_t now_ms = clock_->TimeInMilliseconds();
      if (last_recovered_packet_log_ms_ < 0 ||
          now_ms - last_recovered_packet_log_ms_ > kPacketLogIntervalMs) {
        RTC_LOG(LS_VERBOSE)
            << "Recovered media packet with SSRC: " << entry->ssrc
            << " from RSFEC stream with SSRC: " << ssrc_ << ".";
        last_recovered_packet_log_ms_ = now_ms;
      }
      it = recovered_packets_.erase(it);
      recovered_packet_receiver_->OnRecoveredPacket(packet->data,
                                                    packet->length);
      continue;
    }
    ++it;
  }
}

}  // namespace webrtc
