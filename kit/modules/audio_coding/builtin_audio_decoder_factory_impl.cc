/*
 * Advertises Opus as the single receive format and builds a decoder for a negotiated format only
 * when it matches that name, clock rate and channel count.
 */
#include "modules/audio_coding/builtin_audio_decoder_factory_impl.h"

#include <strings.h>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "modules/audio_coding/codecs/opus/audio_decoder_opus.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {

std::vector<AudioCodecSpec>
BuiltinAudioDecoderFactoryImpl::GetSupportedDecoders() {
  AudioCodecInfo info(48000, 1, 32000, 6000, 510000);
  return {{SdpAudioFormat("opus", 48000, 2,
                          {{"minptime", "10"}, {"useinbandfec", "1"}}),
           info}};
}

bool BuiltinAudioDecoderFactoryImpl::IsSupportedDecoder(
    const SdpAudioFormat& format) {
  // The name is matched without regard to case. Two channels are required even for mono, as Opus
  // is always signalled as 48000/2.
  return strcasecmp(format.name.c_str(), "opus") == 0 &&
         format.clockrate_hz == 48000 && format.num_channels == 2;
}

std::unique_ptr<AudioDecoder> BuiltinAudioDecoderFactoryImpl::MakeAudioDecoder(
    const SdpAudioFormat& format) {
  if (!IsSupportedDecoder(format))
    return nullptr;
  auto stereo = format.parameters.find("stereo");
  // A missing parameter or a value other than "1" gives mono.
  const bool two_channels =
      stereo != format.parameters.end() && stereo->second == "1";
  return AudioDecoderOpusImpl::Create(two_channels ? 2 : 1);
}

rtc::scoped_refptr<AudioDecoderFactory> CreateBuiltinAudioDecoderFactory() {
  return new rtc::RefCountedObject<BuiltinAudioDecoderFactoryImpl>();
}

}  // namespace webrtc
