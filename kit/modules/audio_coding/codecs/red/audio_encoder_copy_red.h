#ifndef MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_
#define MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/audio_codecs/audio_encoder.h"
#include "rtc_base/buffer.h"

namespace webrtc {

// Redundant audio (RFC 2198) around a speech encoder: each payload carries
// the previous frame as one redundant block ahead of the new one, when both
// fit 1024 bytes and the timestamp offset fits 14 bits.
class AudioEncoderCopyRed : public AudioEncoder {
 public:
  struct Config {
    Config();
    Config(Config&&);
    ~Config();
    int payload_type = -1;
    // Must not itself be a RED encoder.
    std::unique_ptr<AudioEncoder> speech_encoder;
  };

  explicit AudioEncoderCopyRed(Config&& config);
  ~AudioEncoderCopyRed() override;

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  int RtpTimestampRateHz() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void Reset() override;
  bool SetFec(bool enable) override;
  bool SetDtx(bool enable) override;
  bool SetApplication(Application application) override;
  void SetMaxPlaybackRate(int frequency_hz) override;
  void OnReceivedUplinkPacketLossFraction(float fraction) override;
  void OnReceivedUplinkBandwidth(
      int target_audio_bitrate_bps,
      absl::optional<int64_t> bwe_period_ms) override;
  void OnReceivedTargetAudioBitrate(int target_bps) override;

 protected:
  EncodedInfo EncodeImpl(uint32_t rtp_timestamp,
                         rtc::ArrayView<const int16_t> audio,
                         rtc::Buffer* encoded) override;

 private:
  const std::unique_ptr<AudioEncoder> speech_encoder_;
  const int red_payload_type_;
  rtc::Buffer primary_encoded_;
  rtc::Buffer previous_payload_;
  EncodedInfoLeaf previous_info_;
  size_t frames_ = 0;
  bool last_had_redundancy_ = false;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_
