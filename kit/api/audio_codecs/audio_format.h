#ifndef API_AUDIO_CODECS_AUDIO_FORMAT_H_
#define API_AUDIO_CODECS_AUDIO_FORMAT_H_

#include <map>
#include <string>

namespace webrtc {

// An audio codec as SDP names it.
struct SdpAudioFormat {
  using Parameters = std::map<std::string, std::string>;

  SdpAudioFormat(const std::string& name,
                 int clockrate_hz,
                 size_t num_channels);
  SdpAudioFormat(const std::string& name,
                 int clockrate_hz,
                 size_t num_channels,
                 const Parameters& parameters);
  SdpAudioFormat(const SdpAudioFormat&);
  SdpAudioFormat& operator=(const SdpAudioFormat&);
  ~SdpAudioFormat();

  // Same name (case-insensitive), clock rate and channels.
  bool Matches(const SdpAudioFormat& other) const;
  bool operator==(const SdpAudioFormat& other) const;
  std::string ToString() const;

  std::string name;
  int clockrate_hz;
  size_t num_channels;
  Parameters parameters;
};

struct AudioCodecInfo {
  AudioCodecInfo(int sample_rate_hz,
                 size_t num_channels,
                 int default_bitrate_bps,
                 int min_bitrate_bps,
                 int max_bitrate_bps);

  int sample_rate_hz;
  size_t num_channels;
  int default_bitrate_bps;
  int min_bitrate_bps;
  int max_bitrate_bps;
  bool allow_comfort_noise = true;
  bool supports_network_adaption = false;
};

struct AudioCodecSpec {
  SdpAudioFormat format;
  AudioCodecInfo info;
};

}  // namespace webrtc

#endif  // API_AUDIO_CODECS_AUDIO_FORMAT_H_
