/*
 * Builds the receive chain for one remote SSRC and feeds it packets. Create makes the decoder and
 * the jitter buffer settings, the constructor connects the playout object to its sink, gain source
 * and mixer, and OnRtpPacket filters, decrypts and inserts the payloads. The drop counters are
 * atomic, so GetStats can read them while packets arrive.
 */
#include "call/audio_receive_stream.h"

#include <vector>

#include "modules/rtp_rtcp/source/rtp_packet_received.h"

namespace webrtc {

AudioReceiveStream::Config::Config() = default;
AudioReceiveStream::Config::Config(const Config&) = default;
AudioReceiveStream::Config::~Config() = default;

std::unique_ptr<AudioReceiveStream> AudioReceiveStream::Create(
    const Config& config) {
  if (!config.decoder_factory)
    return nullptr;
  std::unique_ptr<AudioDecoder> decoder =
      config.decoder_factory->MakeAudioDecoder(config.format);
  if (!decoder)
    return nullptr;
  AudioJitterBuffer::Config buffer;
  buffer.payload_type = config.payload_type;
  buffer.red_payload_type = config.red_payload_type;
  buffer.sample_rate_hz = config.format.clockrate_hz;
  auto playout = std::make_unique<AudioReceivePlayout>(
      config.remote_ssrc, std::move(decoder), buffer);
  return std::unique_ptr<AudioReceiveStream>(
      new AudioReceiveStream(config, std::move(playout)));
}

AudioReceiveStream::AudioReceiveStream(
    const Config& config,
    std::unique_ptr<AudioReceivePlayout> playout)
    : config_(config), playout_(std::move(playout)) {
  // The sink and gain are set before the source joins the mix, so the first block mixed already
  // uses them.
  playout_->SetSink(config_.sink);
  if (config_.playout_gain)
    playout_->SetGainSource(config_.playout_gain);
  if (config_.mixer)
    config_.mixer->AddSource(playout_.get());
}

AudioReceiveStream::~AudioReceiveStream() {
  // The mixer was given a raw pointer, so the source leaves the mix before playout_ is destroyed.
  if (config_.mixer)
    config_.mixer->RemoveSource(playout_.get());
  playout_->SetSink(nullptr);
}

void AudioReceiveStream::OnRtpPacket(const RtpPacketReceived& packet) {
  const int payload_type = packet.PayloadType();
  // RTP payload types are 0..127, so a red_payload_type of -1 matches no packet.
  if (packet.Ssrc() != config_.remote_ssrc ||
      (payload_type != config_.payload_type &&
       payload_type != config_.red_payload_type)) {
    ++packets_dropped_;
    return;
  }
  // Checked before decryption, so padding counts neither as a drop nor as a decryption failure.
  if (packet.payload_size() == 0)
    return;  // padding
  // Asked for on each packet, so a decryptor set later applies from the next one; the reference
  // keeps it alive during the call.
  rtc::scoped_refptr<FrameDecryptorInterface> decryptor =
      config_.decryptor ? config_.decryptor() : nullptr;
  // What the jitter buffer refuses it counts itself.
  if (!decryptor) {
    playout_->InsertPacket(packet.Timestamp(), payload_type, packet.payload());
    return;
  }
  std::vector<uint8_t> plaintext(decryptor->GetMaxPlaintextByteSize(
      cricket::MEDIA_TYPE_AUDIO, packet.payload_size()));
  const FrameDecryptorInterface::Result result =
      decryptor->Decrypt(cricket::MEDIA_TYPE_AUDIO, packet.Csrcs(), {},
                         packet.payload(), plaintext);
  // A decryptor that claims more than it was given room for is broken.
  if (!result.IsOk() || result.bytes_written > plaintext.size()) {
    ++decrypt_failures_;
    return;
  }
  // The buffer was sized for the largest possible plaintext; if 110 bytes were allowed and 95
  // written, only 95 go on.
  plaintext.resize(result.bytes_written);
  playout_->InsertPacket(packet.Timestamp(), payload_type, plaintext);
}

AudioReceiveStream::Stats AudioReceiveStream::GetStats() const {
  Stats stats;
  stats.jitter_buffer = playout_->stats();
  stats.packets_dropped = packets_dropped_;
  stats.decrypt_failures = decrypt_failures_;
  stats.audio_level = playout_->audio_level();
  return stats;
}

}  // namespace webrtc
