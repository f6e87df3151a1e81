#ifndef API_VIDEO_VIDEO_CODEC_TYPE_H_
#define API_VIDEO_VIDEO_CODEC_TYPE_H_

namespace webrtc {

enum VideoCodecType {
  kVideoCodecGeneric = 0,
  kVideoCodecVP8,
  kVideoCodecVP9,
  kVideoCodecH264,
  kVideoCodecMultiplex,
};

// "VP8", "H264", "Generic", ...
const char* CodecTypeToPayloadString(VideoCodecType type);
// Case-insensitive; unknown names give kVideoCodecGeneric.
VideoCodecType PayloadStringToCodecType(const char* name);

}  // namespace webrtc

#endif  // API_VIDEO_VIDEO_CODEC_TYPE_H_
