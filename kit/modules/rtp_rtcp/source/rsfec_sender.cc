#include "modules/rtp_rtcp/source/rsfec_sender.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {

namespace {

constexpr int64_t kPacketLogIntervalMs = 10000;
// The FEC header with the long mask, the length list and the rest of the
// RTP header beyond what the media packet already has.
constexpr size_t kFecOverheadBytes = 60;

uint64_t Seed(Clock* clock) {
  const uint64_t seed = static_cast<uint64_t>(clock->TimeInMicroseconds());
  return seed == 0 ? 1 : seed;
}

// The bandwidth-estimation extensions and the MID travel on FEC packets;
// the others describe media and mean nothing there.
bool SupportedOnFec(const std::string& uri) {
  return uri == RtpExtension::kTransportSequenceNumberUri ||
         uri == RtpExtension::kAbsSendTimeUri ||
         uri == RtpExtension::kTimestampOffsetUri ||
         uri == RtpExtension::kMidUri;
}

size_t ValueSize(const std::string& uri, const std::string& mid) {
  if (uri == RtpExtension::kTransportSequenceNumberUri)
    return TransportSequenceNumber::kValueSizeBytes;
  if (uri == RtpExtension::kAbsSendTimeUri)
    return AbsoluteSendTime::kValueSizeBytes;
  if (uri == RtpExtension::kTimestampOffsetUri)
    return TransmissionOffset::kValueSizeBytes;
  return std::max<size_t>(mid.size(), 1);
}

// One-byte header extension block: 4 bytes of profile and length, a byte
// of id and length per element, padded to whole words.
size_t HeaderExtensionsSize(const std::vector<RtpExtension>& extensions,
                            const std::string& mid) {
  size_t elements = 0;
  for (const RtpExtension& extension : extensions) {
    if (SupportedOnFec(extension.uri))
      elements += 1 + ValueSize(extension.uri, mid);
  }
  return elements == 0 ? 0 : 4 + (elements + 3) / 4 * 4;
}

}  // namespace

RSfecSender::RSfecSender(int payload_type,
                         uint32_t ssrc,
                         uint32_t protected_media_ssrc,
                         const std::string& mid,
                         const std::vector<RtpExtension>& rtp_header_extensions,
                         const absl::optional<RtpState>& rtp_state,
                         Clock* clock)
    : clock_(clock),
      random_(Seed(clock)),
      payload_type_(payload_type),
      ssrc_(ssrc),
      protected_media_ssrc_(protected_media_ssrc),
      mid_(mid),
      timestamp_offset_(rtp_state ? rtp_state->timestamp_offset
                                  : random_.Rand<uint32_t>()),
      generator_(RSForwardErrorCorrection::CreateRsFec(
          ssrc,
          protected_media_ssrc,
          rtp_state ? rtp_state->sequence_number
                    : static_cast<uint16_t>(random_.Rand(1, 32767)),
          clock)) {
  std::vector<RtpExtension> registered;
  for (const RtpExtension& extension : rtp_header_extensions) {
    if (!SupportedOnFec(extension.uri)) {
      RTC_LOG(LS_INFO) << "RSfecSender only supports RTP header extensions for "
                       << "BWE and MID, so the extension "
                       << extension.ToString() << " will not be used.";
      continue;
    }
    if (rtp_header_extension_map_.RegisterByUri(extension.id, extension.uri))
      registered.push_back(extension);
  }
  header_extensions_size_ = HeaderExtensionsSize(registered, mid_);
}

RSfecSender::~RSfecSender() = default;

void RSfecSender::SetFecParameters(const FecProtectionParams& params) {
  generator_.SetFecParameters(params);
}

bool RSfecSender::AddRtpPacketAndGenerateFec(const RtpPacketToSend& packet) {
  return generator_.AddRtpPacketAndGenerateFec(
             packet.data(), packet.payload_size(), packet.headers_size()) == 0;
}

bool RSfecSender::FecAvailable() const {
  return generator_.FecAvailable();
}

std::vector<std::unique_ptr<RtpPacketToSend>> RSfecSender::GetFecPackets() {
  std::vector<std::unique_ptr<RtpPacketToSend>> packets;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  for (const RSForwardErrorCorrection::GenerateFecPacket* fec :
       generator_.generated_fec_packets()) {
    auto packet = std::make_unique<RtpPacketToSend>(
        &rtp_header_extension_map_,
        kRtpHeaderSize + header_extensions_size_ + fec->length);
    packet->set_packet_type(kForwardErrorCorrection);
    packet->set_is_fec(true);
    packet->set_allow_retransmission(false);
    packet->SetMarker(false);
    packet->SetPayloadType(static_cast<uint8_t>(payload_type_));
    packet->SetSequenceNumber(fec->seq_num);
    packet->SetTimestamp(static_cast<uint32_t>(now_ms * 90) +
                         timestamp_offset_);
    packet->set_capture_time_ms(now_ms);
    packet->SetSsrc(ssrc_);
    // The send time is written as the packet leaves; a zero transmission
    // offset is true of a packet that is not media. No transport-wide
    // sequence number: nothing on this path numbers packets.
    packet->ReserveExtension<AbsoluteSendTime>();
    packet->ReserveExtension<TransmissionOffset>();
    if (!mid_.empty())
      packet->SetExtension<RtpMid>(mid_);
    uint8_t* payload = packet->AllocatePayload(fec->length);
    if (payload == nullptr)
      continue;
    std::memcpy(payload, fec->data, fec->length);
    packets.push_back(std::move(packet));
  }
  generator_.ResetState();
  if (!packets.empty() &&
      (last_generated_packet_log_ms_ < 0 ||
       now_ms - last_generated_packet_log_ms_ > kPacketLogIntervalMs)) {
    RTC_LOG(LS_VERBOSE) << "Generated " << packets.size()
                        << " RSFEC packets with payload type: " << payload_type_
                        << " and SSRC: " << ssrc_ << ".";
    last_generated_packet_log_ms_ = now_ms;
  }
  return packets;
}

size_t RSfecSender::MaxPacketOverhead() const {
  return header_extensions_size_ + kFecOverheadBytes;
}

RtpState RSfecSender::GetRtpState() const {
  RtpState state;
  state.sequence_number = generator_.fec().next_fec_seq_num();
  state.timestamp_offset = timestamp_offset_;
  return state;
}

}  // namespace webrtc
