#include "modules/video_coding/codecs/h264/include/h264.h"

#include <strings.h>

#include "modules/video_coding/codecs/h264/h264_decoder_impl.h"
#include "modules/video_coding/codecs/h264/h264_encoder_impl.h"

namespace webrtc {
namespace {

const char kProfileLevelId[] = "profile-level-id";
const char kPacketizationMode[] = "packetization-mode";

std::string ParameterOr(const SdpVideoFormat& format,
                        const char* name,
                        const char* fallback) {
  auto it = format.parameters.find(name);
  return it == format.parameters.end() ? fallback : it->second;
}

// The profile part of profile-level-id: profile_idc and the constraint
// flags that tell constrained baseline apart.
std::string ProfileOf(const SdpVideoFormat& format) {
  std::string id = ParameterOr(format, kProfileLevelId, "42e01f");
  if (id.size() != 6)
    return id;
  std::string profile = id.substr(0, 4);
  for (char& c : profile)
    c = static_cast<char>(tolower(c));
  // Baseline with constraint_set1 (0x40) is constrained baseline.
  if (profile == "42e0" || profile == "42c0" || profile == "4240" ||
      profile == "4260")
    return "constrained-baseline";
  if (profile == "4200" || profile == "4280" || profile == "42a0")
    return "baseline";
  return profile;
}

}  // namespace

SdpVideoFormat CreateH264Format(bool constrained_baseline,
                                const std::string& packetization_mode) {
  return SdpVideoFormat(
      "H264", {{kProfileLevelId, constrained_baseline ? "42e01f" : "42001f"},
               {"level-asymmetry-allowed", "1"},
               {kPacketizationMode, packetization_mode}});
}

std::vector<SdpVideoFormat> SupportedH264Codecs() {
  return {CreateH264Format(false, "1"), CreateH264Format(true, "1"),
          CreateH264Format(false, "0"), CreateH264Format(true, "0")};
}

bool IsSameH264Format(const SdpVideoFormat& a, const SdpVideoFormat& b) {
  if (strcasecmp(a.name.c_str(), "H264") != 0 ||
      strcasecmp(b.name.c_str(), "H264") != 0) {
    return false;
  }
  return ProfileOf(a) == ProfileOf(b) &&
         ParameterOr(a, kPacketizationMode, "0") ==
             ParameterOr(b, kPacketizationMode, "0");
}

std::unique_ptr<VideoEncoder> H264Encoder::Create(
    const SdpVideoFormat& format) {
  return std::make_unique<H264EncoderImpl>(format);
}

std::unique_ptr<VideoDecoder> H264Decoder::Create() {
  return std::make_unique<H264DecoderImpl>();
}

}  // namespace webrtc
