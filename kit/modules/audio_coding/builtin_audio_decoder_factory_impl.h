#ifndef MODULES_AUDIO_CODING_BUILTIN_AUDIO_DECODER_FACTORY_IMPL_H_
#define MODULES_AUDIO_CODING_BUILTIN_AUDIO_DECODER_FACTORY_IMPL_H_

#include <memory>
#include <vector>

#include "api/audio_codecs/audio_decoder_factory.h"

namespace webrtc {

// Opus ("opus/48000/2"), decoded to stereo when the fmtp says "stereo=1".
class BuiltinAudioDecoderFactoryImpl : public AudioDecoderFactory {
 public:
  std::vector<AudioCodecSpec> GetSupportedDecoders() override;
  bool IsSupportedDecoder(const SdpAudioFormat& format) override;
  std::unique_ptr<AudioDecoder> MakeAudioDecoder(
      const SdpAudioFormat& format) override;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_BUILTIN_AUDIO_DECODER_FACTORY_IMPL_H_
