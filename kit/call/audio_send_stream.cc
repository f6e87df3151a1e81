/*
 * Turns the encoder's payloads into RTP packets and queues them on the pacer. The encoder calls
 * back into SendPayload, which builds the packet first and then takes mutex_ to number it, stamp
 * it and count it. A stream given an earlier RtpState carries on its sequence numbers and clock,
 * and StopSending returns the state from which the next stream can do the same.
 */
#include "call/audio_send_stream.h"

#include <utility>

#include "modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "rtc_base/random.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

namespace {
constexpr size_t kMaxAudioPacketSize = 1200;
}  // namespace

AudioSendStream::Config::Config() = default;
AudioSendStream::Config::Config(const Config&) = default;
AudioSendStream::Config::~Config() = default;

std::unique_ptr<AudioSendStream> AudioSendStream::Create(const Config& config,
                                                         PacedSender* pacer) {
  std::unique_ptr<AudioSendStream> stream(new AudioSendStream(config, pacer));
  AudioSendStream* raw = stream.get();
  // The encoder is made after the stream because its callback needs the stream's address. Moving
  // the unique_ptr out does not move the object, so raw stays valid.
  stream->encoder_ = AudioSendEncoder::Create(
      config.encoder, [raw](rtc::ArrayView<const uint8_t> payload,
                            uint32_t timestamp, int payload_type) {
        raw->SendPayload(payload, timestamp, payload_type);
      });
  if (!stream->encoder_)
    return nullptr;
  return stream;
}

// A fresh stream starts at random values. The mask keeps the first sequence number in 0..32767, so
// the 16-bit counter does not wrap early in the stream.
AudioSendStream::AudioSendStream(const Config& config, PacedSender* pacer)
    : config_(config),
      pacer_(pacer),
      sequence_number_(static_cast<uint16_t>(
          Random(rtc::TimeMicros() ^ config.ssrc).Rand<uint16_t>() & 0x7FFF)),
      timestamp_offset_(
          Random(rtc::TimeMicros() + config.ssrc).Rand<uint32_t>()),
      resume_from_(config.rtp_state) {
  // The saved number is the next unused one, so it is taken as it stands.
  if (resume_from_)
    sequence_number_ = resume_from_->sequence_number;
  for (const RtpExtension& extension : config_.extensions) {
    // Only absolute send time is registered; other configured extensions are not written to the
    // packets.
    if (extension.uri == AbsoluteSendTime::kUri)
      extensions_.RegisterByUri(extension.id, extension.uri);
  }
}

AudioSendStream::~AudioSendStream() {
  // Gone before the other members, since the encoder may call SendPayload, which uses mutex_ and
  // the counters, for as long as it lives.
  encoder_.reset();
}

void AudioSendStream::SetTargetBitrate(int target_bps,
                                       absl::optional<int> max_bitrate_bps) {
  encoder_->SetTargetBitrate(target_bps, max_bitrate_bps);
}

void AudioSendStream::SetMuted(bool muted) {
  encoder_->SetMuted(muted);
}

void AudioSendStream::SendPayload(rtc::ArrayView<const uint8_t> payload,
                                  uint32_t timestamp,
                                  int payload_type) {
  RtpPacketToSend packet(&extensions_, kMaxAudioPacketSize);
  packet.SetPayloadType(static_cast<uint8_t>(payload_type));
  packet.SetSsrc(config_.ssrc);
  // Written before the payload is allocated, because extensions take up header space in front of
  // it.
  if (extensions_.IsRegistered(kRtpExtensionAbsoluteSendTime)) {
    packet.SetExtension<AbsoluteSendTime>(
        AbsoluteSendTime::MsTo24Bits(rtc::TimeMillis()));
  }
  uint8_t* out = packet.AllocatePayload(payload.size());
  if (out == nullptr)
    return;  // larger than any packet: the encoder is misconfigured
  std::copy(payload.begin(), payload.end(), out);
  {
    // Numbering and the stopped_ check share one lock, so the state StopSending returns covers
    // every number handed out.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_)
      return;
    const int64_t now_ms = rtc::TimeMillis();
    if (resume_from_) {
      // The clock goes on from the earlier stream's last packet.
      const int64_t elapsed_ms = resume_from_->last_send_time_ms < 0
                                     ? 0
                                     : now_ms - resume_from_->last_send_time_ms;
      // With a last timestamp of 96000 and a gap of 500 ms at 48000 Hz, expected is 120000. If the
      // encoder's own timestamp is 960, the offset becomes 119040 and the packet carries 120000.
      // Unsigned arithmetic keeps this right across a wrap.
      const uint32_t expected =
          resume_from_->last_timestamp +
          static_cast<uint32_t>(elapsed_ms *
                                config_.encoder.format.clockrate_hz / 1000);
      timestamp_offset_ = expected - timestamp;
      // Only the first packet sets the offset; an empty resume_from_ also tells StopSending that
      // this stream has sent something.
      resume_from_.reset();
    }
    packet.SetTimestamp(timestamp + timestamp_offset_);
    packet.SetSequenceNumber(sequence_number_++);
    last_timestamp_ = packet.Timestamp();
    last_send_time_ms_ = now_ms;
    ++packets_sent_;
    // Counts the whole packet, header included, when it is queued rather than when it leaves the
    // pacer.
    bytes_sent_ += static_cast<int64_t>(packet.size());
  }
  // mutex_ is released by now, so GetStats and StopSending do not wait for the pacer.
  pacer_->EnqueuePacket(
      PacedSender::Priority::kHigh,
      std::vector<uint8_t>(packet.data(), packet.data() + packet.size()));
}

RtpState AudioSendStream::StopSending() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  // Returned unchanged, so a silent stream between two others does not lose the clock.
  if (resume_from_)
    return *resume_from_;  // sent nothing: where the earlier one was
  RtpState state;
  state.sequence_number = sequence_number_;
  state.timestamp_offset = timestamp_offset_;
  state.last_timestamp = last_timestamp_;
  state.last_send_time_ms = last_send_time_ms_;
  return state;
}

AudioSendStream::Stats AudioSendStream::GetStats() const {
  Stats stats;
  stats.encoder = encoder_->GetStats();
  // Taken after the encoder call, so mutex_ is not held while calling into an encoder whose
  // callback needs it.
  std::lock_guard<std::mutex> lock(mutex_);
  stats.packets_sent = packets_sent_;
  stats.bytes_sent = bytes_sent_;
  return stats;
}

}  // namespace webrtc
