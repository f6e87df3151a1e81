/*
 * Lists Opus as the one send format and parses a negotiated format with
 * AudioEncoderOpusConfig::FromSdp for both queries and creation, so the two read its parameters
 * alike.
 */
#include "modules/audio_coding/builtin_audio_encoder_factory_impl.h"

#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

AudioCodecSpec OpusSpec() {
  AudioCodecInfo info(48000, 1, 32000, AudioEncoderOpusImpl::kMinBitrateBps,
                      AudioEncoderOpusImpl::kMaxBitrateBps);
  info.allow_comfort_noise = false;
  info.supports_network_adaption = true;
  return {SdpAudioFormat("opus", 48000, 2,
                         {{"minptime", "10"}, {"useinbandfec", "1"}}),
          info};
}

}  // namespace

std::vector<AudioCodecSpec>
BuiltinAudioEncoderFactoryImpl::GetSupportedEncoders() {
  return {OpusSpec()};
}

absl::optional<AudioCodecInfo>
BuiltinAudioEncoderFactoryImpl::QueryAudioEncoder(
    const SdpAudioFormat& format) {
  absl::optional<AudioEncoderOpusConfig> config =
      AudioEncoderOpusConfig::FromSdp(format);
  if (!config)
    return absl::nullopt;
  // Starts from the advertised limits and replaces only what the parameters decide: with stereo=1
  // and no maxaveragebitrate the answer is 2 channels at 64000 bps.
  AudioCodecInfo info = OpusSpec().info;
  info.num_channels = config->num_channels;
  info.default_bitrate_bps = config->bitrate_bps;
  return info;
}

std::unique_ptr<AudioEncoder> BuiltinAudioEncoderFactoryImpl::MakeAudioEncoder(
    int payload_type,
    const SdpAudioFormat& format) {
  absl::optional<AudioEncoderOpusConfig> config =
      AudioEncoderOpusConfig::FromSdp(format);
  if (!config)
    return nullptr;
  // Can still be null when libopus fails to create its encoder.
  return AudioEncoderOpusImpl::Create(*config, payload_type);
}

rtc::scoped_refptr<AudioEncoderFactory> CreateBuiltinAudioEncoderFactory() {
  // The wrapper adds the reference count that scoped_refptr works on.
  return new rtc::RefCountedObject<BuiltinAudioEncoderFactoryImpl>();
}

}  // namespace webrtc
