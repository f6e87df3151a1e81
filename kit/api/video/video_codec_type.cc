#include "api/video/video_codec_type.h"

#include <strings.h>

namespace webrtc {

const char* CodecTypeToPayloadString(VideoCodecType type) {
  switch (type) {
    case kVideoCodecVP8:
      return "VP8";
    case kVideoCodecVP9:
      return "VP9";
    case kVideoCodecH264:
      return "H264";
    case kVideoCodecMultiplex:
      return "Multiplex";
    case kVideoCodecGeneric:
      break;
  }
  return "Generic";
}

VideoCodecType PayloadStringToCodecType(const char* name) {
  if (name == nullptr)
    return kVideoCodecGeneric;
  if (strcasecmp(name, "VP8") == 0)
    return kVideoCodecVP8;
  if (strcasecmp(name, "VP9") == 0)
    return kVideoCodecVP9;
  if (strcasecmp(name, "H264") == 0)
    return kVideoCodecH264;
  if (strcasecmp(name, "Multiplex") == 0)
    return kVideoCodecMultiplex;
  return kVideoCodecGeneric;
}

}  // namespace webrtc
