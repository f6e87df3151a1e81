/*
 * Builds, copies, prints and compares codec descriptions made of a name and a parameter map.
 */
#include "api/video_codecs/sdp_video_format.h"

#include <sstream>

namespace webrtc {

SdpVideoFormat::SdpVideoFormat(const std::string& name) : name(name) {}

SdpVideoFormat::SdpVideoFormat(const std::string& name,
                               const Parameters& parameters)
    : name(name), parameters(parameters) {}

SdpVideoFormat::SdpVideoFormat(const SdpVideoFormat&) = default;
SdpVideoFormat::SdpVideoFormat(SdpVideoFormat&&) = default;
SdpVideoFormat& SdpVideoFormat::operator=(const SdpVideoFormat&) = default;
SdpVideoFormat& SdpVideoFormat::operator=(SdpVideoFormat&&) = default;
SdpVideoFormat::~SdpVideoFormat() = default;

// The map is sorted, so parameters print in key order and equal formats give equal text. Without
// parameters the result looks like "VP8 {}".
std::string SdpVideoFormat::ToString() const {
  std::ostringstream out;
  out << name << " {";
  bool first = true;
  for (const auto& parameter : parameters) {
    if (!first)
      out << ", ";
    first = false;
    out << parameter.first << ": " << parameter.second;
  }
  out << "}";
  return out.str();
}

// Compares exact text: "h264" differs from "H264", and a parameter left out differs from one
// spelled out with its default value.
bool operator==(const SdpVideoFormat& a, const SdpVideoFormat& b) {
  return a.name == b.name && a.parameters == b.parameters;
}

}  // namespace webrtc
