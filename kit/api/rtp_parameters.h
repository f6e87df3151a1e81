#ifndef API_RTP_PARAMETERS_H_
#define API_RTP_PARAMETERS_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "absl/types/optional.h"
#include "api/media_types.h"

namespace webrtc {

// How a video sender gives way when bandwidth or CPU run short.
enum class DegradationPreference {
  DISABLED,
  MAINTAIN_FRAMERATE,
  MAINTAIN_RESOLUTION,
  BALANCED,
};

enum class RtcpMode { kOff, kCompound, kReducedSize };

// One negotiated RTP header extension: its URI and the id it is sent under.
struct RtpExtension {
  RtpExtension();
  RtpExtension(const std::string& uri, int id);
  RtpExtension(const std::string& uri, int id, bool encrypt);
  ~RtpExtension();

  std::string ToString() const;
  bool operator==(const RtpExtension& rhs) const {
    return uri == rhs.uri && id == rhs.id && encrypt == rhs.encrypt;
  }

  static bool IsSupportedForAudio(const std::string& uri);
  static bool IsSupportedForVideo(const std::string& uri);

  static const char kAudioLevelUri[];
  static const char kTimestampOffsetUri[];
  static const char kAbsSendTimeUri[];
  static const char kVideoRotationUri[];
  static const char kVideoContentTypeUri[];
  static const char kVideoTimingUri[];
  static const char kTransportSequenceNumberUri[];
  static const char kPlayoutDelayUri[];
  static const char kMidUri[];

  // One-byte header ids run 1..14, two-byte ids up to 255.
  static constexpr int kMinId = 1;
  static constexpr int kMaxId = 255;
  static constexpr int kOneByteHeaderExtensionMaxId = 14;

  std::string uri;
  int id = 0;
  bool encrypt = false;
};

struct RtcpFeedback {
  std::string type;
  absl::optional<std::string> message_type;
  bool operator==(const RtcpFeedback& o) const {
    return type == o.type && message_type == o.message_type;
  }
};

struct RtpCodecParameters {
  std::string name;
  cricket::MediaType kind = cricket::MEDIA_TYPE_AUDIO;
  int payload_type = 0;
  absl::optional<int> clock_rate;
  absl::optional<int> num_channels;
  std::vector<RtcpFeedback> rtcp_feedback;
  std::map<std::string, std::string> parameters;
};

struct RtcpParameters {
  absl::optional<uint32_t> ssrc;
  std::string cname;
  bool reduced_size = false;
  bool mux = true;
};

// One encoding of a sender: one primary SSRC, one simulcast layer.
struct RtpEncodingParameters {
  RtpEncodingParameters();
  RtpEncodingParameters(const RtpEncodingParameters&);
  RtpEncodingParameters& operator=(const RtpEncodingParameters&);
  ~RtpEncodingParameters();

  absl::optional<uint32_t> ssrc;
  double bitrate_priority = 1.0;
  absl::optional<int> max_bitrate_bps;
  absl::optional<int> min_bitrate_bps;
  absl::optional<double> max_framerate;
  absl::optional<double> scale_resolution_down_by;
  bool active = true;
  std::string rid;

  // SEI user data the encoder inserts into the H.264 stream: how many times
  // (-1 every frame), the payload text and the 16-byte UUID text.
  absl::optional<int> sei_times;
  std::string sei_content;
  std::string sei_uuid;

  bool operator==(const RtpEncodingParameters& o) const;
  bool operator!=(const RtpEncodingParameters& o) const {
    return !(*this == o);
  }
};

struct RtpParameters {
  RtpParameters();
  RtpParameters(const RtpParameters&);
  RtpParameters& operator=(const RtpParameters&);
  ~RtpParameters();

  std::string transaction_id;
  std::string mid;
  std::vector<RtpCodecParameters> codecs;
  std::vector<RtpExtension> header_extensions;
  std::vector<RtpEncodingParameters> encodings;
  RtcpParameters rtcp;
  DegradationPreference degradation_preference =
      DegradationPreference::BALANCED;
};

}  // namespace webrtc

#endif  // API_RTP_PARAMETERS_H_
