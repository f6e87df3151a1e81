#ifndef MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_GLOBALS_H_
#define MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_GLOBALS_H_

#include <cstddef>
#include <cstdint>

#include "api/video_codecs/video_codec.h"

namespace webrtc {

enum H264PacketizationTypes {
  kH264SingleNalu,  // One NAL unit in the packet.
  kH264StapA,       // Several NAL units aggregated.
  kH264FuA,         // A fragment of one NAL unit.
};

struct NaluInfo {
  uint8_t type;
  int sps_id;
  int pps_id;
};

constexpr size_t kMaxNalusPerPacket = 10;

struct RTPVideoHeaderH264 {
  // The NAL unit type of a single NAL or of the fragmented unit; kStapA for
  // aggregates.
  uint8_t nalu_type = 0;
  H264PacketizationTypes packetization_type = kH264SingleNalu;
  NaluInfo nalus[kMaxNalusPerPacket] = {};
  size_t nalus_length = 0;
  H264PacketizationMode packetization_mode =
      H264PacketizationMode::NonInterleaved;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_GLOBALS_H_
