#include "api/audio_codecs/audio_format.h"

#include <strings.h>

#include <sstream>

namespace webrtc {

SdpAudioFormat::SdpAudioFormat(const std::string& name,
                               int clockrate_hz,
                               size_t num_channels)
    : name(name), clockrate_hz(clockrate_hz), num_channels(num_channels) {}

SdpAudioFormat::SdpAudioFormat(const std::string& name,
                               int clockrate_hz,
                               size_t num_channels,
                               const Parameters& parameters)
    : name(name),
      clockrate_hz(clockrate_hz),
      num_channels(num_channels),
      parameters(parameters) {}

SdpAudioFormat::SdpAudioFormat(const SdpAudioFormat&) = default;
SdpAudioFormat& SdpAudioFormat::operator=(const SdpAudioFormat&) = default;
SdpAudioFormat::~SdpAudioFormat() = default;

bool SdpAudioFormat::Matches(const SdpAudioFormat& other) const {
  return strcasecmp(name.c_str(), other.name.c_str()) == 0 &&
         clockrate_hz == other.clockrate_hz &&
         num_channels == other.num_channels;
}

bool SdpAudioFormat::operator==(const SdpAudioFormat& other) const {
  return Matches(other) && parameters == other.parameters;
}

std::string SdpAudioFormat::ToString() const {
  std::ostringstream out;
  out << name << "/" << clockrate_hz << "/" << num_channels;
  for (const auto& parameter : parameters)
    out << ";" << parameter.first << "=" << parameter.second;
  return out.str();
}

AudioCodecInfo::AudioCodecInfo(int sample_rate_hz,
                               size_t num_channels,
                               int default_bitrate_bps,
                               int min_bitrate_bps,
                               int max_bitrate_bps)
    : sample_rate_hz(sample_rate_hz),
      num_channels(num_channels),
      default_bitrate_bps(default_bitrate_bps),
      min_bitrate_bps(min_bitrate_bps),
      max_bitrate_bps(max_bitrate_bps) {}

}  // namespace webrtc
