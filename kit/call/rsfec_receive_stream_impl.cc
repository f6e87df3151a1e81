/*
 * Passes packets to an RS-FEC receiver and publishes its counters. The receiver is made only for a
 * complete configuration; without one the stream still exists and registers any nonzero SSRC, but
 * ignores what it is given. After each packet the receiver's totals are copied into atomics, so
 * GetStats never touches the receiver itself.
 */
#include "call/rsfec_receive_stream_impl.h"

#include <sstream>

#include "call/rtp_demuxer.h"
#include "modules/rtp_rtcp/source/rsfec_receiver.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr char kUseless[] =
    "This RSfecReceiveStream will therefore be useless.";

std::unique_ptr<RSfecReceiver> MaybeCreateReceiver(
    Clock* clock,
    const RSfecReceiveStream::Config& config,
    RecoveredPacketReceiver* recovered_packet_receiver) {
  if (config.payload_type < 0) {
    RTC_LOG(LS_WARNING) << "Invalid RSfec payload type given. " << kUseless;
    return nullptr;
  }
  // An SSRC of 0 stands for one that was not set.
  if (config.remote_ssrc == 0) {
    RTC_LOG(LS_WARNING) << "Invalid RSfec SSRC given. " << kUseless;
    return nullptr;
  }
  if (config.protected_media_ssrcs.empty()) {
    RTC_LOG(LS_WARNING) << "No protected media SSRC supplied. " << kUseless;
    return nullptr;
  }
  // Two SSRCs give no receiver at all, rather than protection for the first one alone.
  if (config.protected_media_ssrcs.size() > 1) {
    RTC_LOG(LS_WARNING)
        << "The supplied RSfecConfig contained multiple protected media "
           "streams, but our implementation currently only supports "
           "protecting a single media stream. To avoid confusion, disabling "
           "RSfec completely.";
    return nullptr;
  }
  // The checks above leave exactly one protected SSRC, so index 0 exists.
  return std::make_unique<RSfecReceiver>(clock, config.remote_ssrc,
                                         config.protected_media_ssrcs[0],
                                         recovered_packet_receiver);
}

}  // namespace

RSfecReceiveStream::Config::Config() = default;
RSfecReceiveStream::Config::Config(const Config&) = default;
RSfecReceiveStream::Config::~Config() = default;

std::string RSfecReceiveStream::Config::ToString() const {
  std::ostringstream out;
  out << "{payload_type: " << payload_type << ", remote_ssrc: " << remote_ssrc
      << ", local_ssrc: " << local_ssrc << ", protected_media_ssrcs: [";
  // The separator goes before each entry but the first: 5 and 7 print as [5, 7], and an empty list
  // as [].
  for (size_t i = 0; i < protected_media_ssrcs.size(); ++i)
    out << (i == 0 ? "" : ", ") << protected_media_ssrcs[i];
  out << "], transport_cc: " << (transport_cc ? "on" : "off")
      << ", rtp_header_extensions: [";
  for (size_t i = 0; i < rtp_header_extensions.size(); ++i)
    out << (i == 0 ? "" : ", ") << rtp_header_extensions[i].ToString();
  out << "]}";
  return out.str();
}

bool RSfecReceiveStream::Config::IsCompleteAndEnabled() const {
  // The same conditions under which MaybeCreateReceiver makes a receiver; the two must be changed
  // together.
  return payload_type >= 0 && remote_ssrc != 0 &&
         protected_media_ssrcs.size() == 1;
}

RSfecReceiveStreamImpl::RSfecReceiveStreamImpl(
    Clock* clock,
    RtpDemuxer* demuxer,
    const Config& config,
    RecoveredPacketReceiver* recovered_packet_receiver)
    : config_(config),
      demuxer_(demuxer),
      receiver_(MaybeCreateReceiver(clock, config, recovered_packet_receiver)) {
  RTC_LOG(LS_INFO) << "RSfecReceiveStreamImpl: " << config_.ToString();
  // Registered after the receiver is made, since packets may arrive from then on. Only the FEC
  // SSRC is registered here, so packets of the protected media SSRC need their own route to
  // OnRtpPacket. When the SSRC is taken the stream stays alive but is not registered for it.
  if (config_.remote_ssrc != 0 &&
      !demuxer_->AddSink(config_.remote_ssrc, this)) {
    RTC_LOG(LS_WARNING) << "RSfecReceiveStreamImpl: SSRC "
                        << config_.remote_ssrc << " is taken";
  }
}

RSfecReceiveStreamImpl::~RSfecReceiveStreamImpl() {
  RTC_LOG(LS_INFO) << "~RSfecReceiveStreamImpl: " << config_.ToString();
  // The demultiplexer was given a raw pointer to this object, so it must outlive the stream and
  // drop the pointer here.
  demuxer_->RemoveSink(this);
}

void RSfecReceiveStreamImpl::OnRtpPacket(const RtpPacketReceived& packet) {
  // Null when the configuration was refused; both counters then stay as they were.
  if (!receiver_)
    return;
  receiver_->OnRtpPacket(packet);
  // The receiver keeps running totals, so they are stored, not added. The two stores are separate,
  // and a reader may briefly see one updated before the other.
  fec_packets_received_.store(receiver_->fec_packets_received());
  packets_recovered_.store(
      static_cast<int64_t>(receiver_->packets_recovered()));
}

RSfecReceiveStream::Stats RSfecReceiveStreamImpl::GetStats() const {
  Stats stats;
  stats.fec_packets_received = fec_packets_received_.load();
  stats.packets_recovered = packets_recovered_.load();
  return stats;
}

}  // namespace webrtc
