/*
 * Declares the factory that describes the Opus send format and turns a negotiated one into an
 * encoder.
 */
#ifndef MODULES_AUDIO_CODING_BUILTIN_AUDIO_ENCODER_FACTORY_IMPL_H_
#define MODULES_AUDIO_CODING_BUILTIN_AUDIO_ENCODER_FACTORY_IMPL_H_

#include <memory>
#include <vector>

#include "api/audio_codecs/audio_encoder_factory.h"

namespace webrtc {

// Opus ("opus/48000/2").
class BuiltinAudioEncoderFactoryImpl : public AudioEncoderFactory {
 public:
  std::vector<AudioCodecSpec> GetSupportedEncoders() override;
  // Nullopt when the format isn't Opus at 48000 Hz with two channels.
  absl::optional<AudioCodecInfo> QueryAudioEncoder(
      const SdpAudioFormat& format) override;
  // Null for the same formats, or when the encoder can't be created.
  std::unique_ptr<AudioEncoder> MakeAudioEncoder(
      int payload_type,
      const SdpAudioFormat& format) override;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_BUILTIN_AUDIO_ENCODER_FACTORY_IMPL_H_
