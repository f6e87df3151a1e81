/*
 * Declares the Opus encoder settings and the encoder that uses them, built from SDP parameters
 * through FromSdp and then Create. The encoder keeps samples between calls, so one instance serves
 * one stream of consecutive 10 ms blocks. Bitrate, FEC, DTX and playback rate can change while it
 * runs, but the frame size, channel count and payload type stay fixed after creation.
 */
#ifndef MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_H_
#define MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "absl/types/optional.h"
#include "api/audio_codecs/audio_encoder.h"
#include "api/audio_codecs/audio_format.h"

struct OpusEncoder;

namespace webrtc {

struct AudioEncoderOpusConfig {
  // Create doesn't check this, so a config filled by hand must keep to 10, 20, 40 or 60.
  int frame_size_ms = 20;
  size_t num_channels = 1;
  int bitrate_bps = 32000;
  bool fec_enabled = false;
  bool dtx_enabled = false;
  // Limits the coded audio bandwidth; the input stays at 48 kHz.
  int max_playback_rate_hz = 48000;
  bool cbr = false;

  // From the fmtp of "opus/48000/2": stereo, useinbandfec, usedtx, cbr,
  // maxaveragebitrate, maxplaybackrate, ptime. Nullopt for another codec
  // or unusable parameters.
  static absl::optional<AudioEncoderOpusConfig> FromSdp(
      const SdpAudioFormat& format);
};

// Opus at 48 kHz over libopus.
class AudioEncoderOpusImpl : public AudioEncoder {
 public:
  static constexpr int kSampleRateHz = 48000;
  static constexpr int kMinBitrateBps = 6000;
  static constexpr int kMaxBitrateBps = 510000;

  // Null for a channel count other than 1 or 2, or when libopus fails.
  static std::unique_ptr<AudioEncoderOpusImpl> Create(
      const AudioEncoderOpusConfig& config,
      int payload_type);
  ~AudioEncoderOpusImpl() override;

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void Reset() override;
  bool SetFec(bool enable) override;
  bool SetDtx(bool enable) override;
  bool SetApplication(Application application) override;
  void SetMaxPlaybackRate(int frequency_hz) override;
  void OnReceivedUplinkPacketLossFraction(float fraction) override;
  void OnReceivedTargetAudioBitrate(int target_bps) override;

 protected:
  EncodedInfo EncodeImpl(uint32_t rtp_timestamp,
                         rtc::ArrayView<const int16_t> audio,
                         rtc::Buffer* encoded) override;

 private:
  AudioEncoderOpusImpl(const AudioEncoderOpusConfig& config,
                       int payload_type,
                       OpusEncoder* encoder);
  void ApplyConfig();

  AudioEncoderOpusConfig config_;
  const int payload_type_;
  OpusEncoder* encoder_;
  // Interleaved samples waiting for a full frame; empty again after each encode attempt.
  std::vector<int16_t> input_;
  // RTP timestamp of the first block in input_, meaningful only while that isn't empty.
  uint32_t first_timestamp_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_H_
