#ifndef MODULES_VIDEO_CODING_INCLUDE_VIDEO_CODEC_INTERFACE_H_
#define MODULES_VIDEO_CODING_INCLUDE_VIDEO_CODEC_INTERFACE_H_

#include <cstdint>

#include "api/video/video_codec_type.h"
#include "api/video_codecs/video_codec.h"
#include "api/video_codecs/video_decoder.h"
#include "api/video_codecs/video_encoder.h"
#include "modules/video_coding/include/video_error_codes.h"

namespace webrtc {

constexpr uint8_t kNoTemporalIdx = 0xFF;
constexpr int kNoKeyIdx = -1;

struct CodecSpecificInfoVP8 {
  bool nonReference = false;
  uint8_t temporalIdx = kNoTemporalIdx;
  bool layerSync = false;
  int keyIdx = kNoKeyIdx;
};

struct CodecSpecificInfoH264 {
  H264PacketizationMode packetization_mode =
      H264PacketizationMode::NonInterleaved;
  uint8_t temporal_idx = kNoTemporalIdx;
  bool base_layer_sync = false;
  bool idr_frame = false;
};

// Only the member of the frame's codec is meaningful.
struct CodecSpecificInfoUnion {
  CodecSpecificInfoVP8 VP8;
  CodecSpecificInfoH264 H264;
};

// What the packetizer needs to know about an encoded frame besides its
// bytes.
struct CodecSpecificInfo {
  VideoCodecType codecType = kVideoCodecGeneric;
  CodecSpecificInfoUnion codecSpecific;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_INCLUDE_VIDEO_CODEC_INTERFACE_H_
