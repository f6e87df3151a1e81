#include "api/rtp_parameters.h"

#include <sstream>

namespace webrtc {

const char RtpExtension::kAudioLevelUri[] =
    "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
const char RtpExtension::kTimestampOffsetUri[] =
    "urn:ietf:params:rtp-hdrext:toffset";
const char RtpExtension::kAbsSendTimeUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const char RtpExtension::kVideoRotationUri[] = "urn:3gpp:video-orientation";
const char RtpExtension::kVideoContentTypeUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/video-content-type";
const char RtpExtension::kVideoTimingUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/video-timing";
const char RtpExtension::kTransportSequenceNumberUri[] =
    "http://www.ietf.org/id/"
    "draft-holmer-rmcat-transport-wide-cc-extensions-01";
const char RtpExtension::kPlayoutDelayUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/playout-delay";
const char RtpExtension::kMidUri[] = "urn:ietf:params:rtp-hdrext:sdes:mid";

RtpExtension::RtpExtension() = default;
RtpExtension::RtpExtension(const std::string& uri, int id) : uri(uri), id(id) {}
RtpExtension::RtpExtension(const std::string& uri, int id, bool encrypt)
    : uri(uri), id(id), encrypt(encrypt) {}
RtpExtension::~RtpExtension() = default;

std::string RtpExtension::ToString() const {
  std::ostringstream out;
  out << "{uri: " << uri << ", id: " << id;
  if (encrypt)
    out << ", encrypt";
  out << '}';
  return out.str();
}

bool RtpExtension::IsSupportedForAudio(const std::string& uri) {
  return uri == kAudioLevelUri || uri == kAbsSendTimeUri ||
         uri == kTransportSequenceNumberUri || uri == kMidUri;
}

bool RtpExtension::IsSupportedForVideo(const std::string& uri) {
  return uri == kTimestampOffsetUri || uri == kAbsSendTimeUri ||
         uri == kVideoRotationUri || uri == kTransportSequenceNumberUri ||
         uri == kPlayoutDelayUri || uri == kVideoContentTypeUri ||
         uri == kVideoTimingUri || uri == kMidUri;
}

RtpEncodingParameters::RtpEncodingParameters() = default;
RtpEncodingParameters::RtpEncodingParameters(const RtpEncodingParameters&) =
    default;
RtpEncodingParameters& RtpEncodingParameters::operator=(
    const RtpEncodingParameters&) = default;
RtpEncodingParameters::~RtpEncodingParameters() = default;

bool RtpEncodingParameters::operator==(const RtpEncodingParameters& o) const {
  return ssrc == o.ssrc && bitrate_priority == o.bitrate_priority &&
         max_bitrate_bps == o.max_bitrate_bps &&
         min_bitrate_bps == o.min_bitrate_bps &&
         max_framerate == o.max_framerate &&
         scale_resolution_down_by == o.scale_resolution_down_by &&
         active == o.active && rid == o.rid && sei_times == o.sei_times &&
         sei_content == o.sei_content && sei_uuid == o.sei_uuid;
}

RtpParameters::RtpParameters() = default;
RtpParameters::RtpParameters(const RtpParameters&) = default;
RtpParameters& RtpParameters::operator=(const RtpParameters&) = default;
RtpParameters::~RtpParameters() = default;

}  // namespace webrtc
