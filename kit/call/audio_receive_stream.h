#ifndef CALL_AUDIO_RECEIVE_STREAM_H_
#define CALL_AUDIO_RECEIVE_STREAM_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>

#include "api/audio_codecs/audio_decoder_factory.h"
#include "api/audio_codecs/audio_format.h"
#include "api/crypto/frame_decryptor_interface.h"
#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "call/rtp_packet_sink_interface.h"
#include "modules/audio_coding/audio_receive_playout.h"
#include "modules/audio_mixer/audio_mixer.h"

namespace webrtc {

// One remote audio SSRC from the demultiplexer to playout: each payload
// passes the receiver's frame decryptor (when set), then the stream's
// jitter buffer; on the playout thread it reaches the track's sink and
// the mix. Wrong payload types and refused decryptions are dropped and
// counted.
class AudioReceiveStream : public RtpPacketSinkInterface {
 public:
  using DecryptorGetter =
      std::function<rtc::scoped_refptr<FrameDecryptorInterface>()>;

  struct Config {
    Config();
    Config(const Config&);
    ~Config();
    uint32_t remote_ssrc = 0;
    int payload_type = 111;
    SdpAudioFormat format = SdpAudioFormat("opus", 48000, 2);
    // -1: no RED.
    int red_payload_type = -1;
    rtc::scoped_refptr<AudioDecoderFactory> decoder_factory;
    // Either may be null.
    rtc::scoped_refptr<AudioMixer> mixer;
    AudioTrackSinkInterface* sink = nullptr;
    DecryptorGetter decryptor;
    // The playout gain, read for every block (the remote track's volume);
    // null: the gain of SetGain.
    std::function<double()> playout_gain;
  };

  struct Stats {
    AudioJitterBuffer::Stats jitter_buffer;
    int64_t packets_dropped = 0;
    int64_t decrypt_failures = 0;
    int audio_level = 0;
  };

  // Null when no decoder is made for the format.
  static std::unique_ptr<AudioReceiveStream> Create(const Config& config);
  // Leaves the mix; no sink call after it returns.
  ~AudioReceiveStream() override;
  AudioReceiveStream(const AudioReceiveStream&) = delete;
  AudioReceiveStream& operator=(const AudioReceiveStream&) = delete;

  const Config& config() const { return config_; }
  void OnRtpPacket(const RtpPacketReceived& packet) override;
  void SetGain(double gain) { playout_->SetGain(gain); }
  Stats GetStats() const;
  AudioMixer::Source* mixer_source() { return playout_.get(); }

 private:
  AudioReceiveStream(const Config& config,
                     std::unique_ptr<AudioReceivePlayout> playout);

  const Config config_;
  const std::unique_ptr<AudioReceivePlayout> playout_;
  std::atomic<int64_t> packets_dropped_{0};
  std::atomic<int64_t> decrypt_failures_{0};
};

}  // namespace webrtc

#endif  // CALL_AUDIO_RECEIVE_STREAM_H_
