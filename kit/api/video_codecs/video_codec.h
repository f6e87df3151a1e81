/*
 * Describes an encoder or decoder setup: picture size, rates, simulcast layers and codec-specific
 * options. A VideoCodec holds VP8 and H.264 settings side by side as separate members, and
 * codecType says which codec is meant.
 */
#ifndef API_VIDEO_CODECS_VIDEO_CODEC_H_
#define API_VIDEO_CODECS_VIDEO_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "api/video/video_codec_type.h"

namespace webrtc {

constexpr size_t kMaxSimulcastStreams = 3;

enum class VideoCodecMode { kRealtimeVideo, kScreensharing };

// One simulcast layer; bitrates in kbps.
struct SimulcastStream {
  int width = 0;
  int height = 0;
  float maxFramerate = 0;
  unsigned char numberOfTemporalLayers = 1;
  unsigned int maxBitrate = 0;
  unsigned int targetBitrate = 0;
  unsigned int minBitrate = 0;
  unsigned int qpMax = 0;
  bool active = true;
};

struct VideoCodecVP8 {
  int complexity = 0;
  unsigned char numberOfTemporalLayers = 1;
  bool denoisingOn = true;
  bool automaticResizeOn = false;
  bool frameDroppingOn = true;
  int keyFrameInterval = 3000;
};

// These are not the SDP packetization-mode numbers, where 0 is single NAL unit and 1 is
// non-interleaved. Map between the two instead of casting.
enum class H264PacketizationMode {
  NonInterleaved = 0,  // Single NAL, STAP-A and FU-A.
  SingleNalUnit,       // Single NAL units only.
};

struct VideoCodecH264 {
  bool frameDroppingOn = true;
  int keyFrameInterval = 3000;
  H264PacketizationMode packetization_mode =
      H264PacketizationMode::NonInterleaved;
};

// Encoder and decoder configuration. Bitrates in kbps.
class VideoCodec {
 public:
  VideoCodec();

  // The accessors do not look at codecType, so writing the settings of the other codec goes
  // unnoticed. The pointer is into this object and ends with it.
  VideoCodecVP8* VP8() { return &vp8_; }
  const VideoCodecVP8& VP8() const { return vp8_; }
  VideoCodecH264* H264() { return &h264_; }
  const VideoCodecH264& H264() const { return h264_; }

  std::string ToString() const;

  VideoCodecType codecType = kVideoCodecGeneric;
  unsigned char plType = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  unsigned int startBitrate = 0;
  unsigned int maxBitrate = 0;
  unsigned int minBitrate = 0;
  uint32_t maxFramerate = 0;
  bool active = true;
  unsigned int qpMax = 56;
  // Number of leading simulcastStream entries in use, from 0 to kMaxSimulcastStreams.
  unsigned char numberOfSimulcastStreams = 0;
  SimulcastStream simulcastStream[kMaxSimulcastStreams];
  VideoCodecMode mode = VideoCodecMode::kRealtimeVideo;

 private:
  VideoCodecVP8 vp8_;
  VideoCodecH264 h264_;
};

}  // namespace webrtc

#endif  // API_VIDEO_CODECS_VIDEO_CODEC_H_
