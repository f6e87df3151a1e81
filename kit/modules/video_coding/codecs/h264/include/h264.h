#ifndef MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_H_
#define MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_H_

#include <memory>
#include <string>
#include <vector>

#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_decoder.h"
#include "api/video_codecs/video_encoder.h"

namespace webrtc {

// "42001f" (baseline) or "42e01f" (constrained baseline), both level 3.1.
SdpVideoFormat CreateH264Format(bool constrained_baseline,
                                const std::string& packetization_mode);

// Baseline and constrained baseline at level 3.1, packetization modes 1 and
// 0: four formats.
std::vector<SdpVideoFormat> SupportedH264Codecs();

// True when both formats name H.264 with the same profile and packetization
// mode (levels may differ).
bool IsSameH264Format(const SdpVideoFormat& a, const SdpVideoFormat& b);

class H264Encoder {
 public:
  // OpenH264; |format| picks the packetization mode.
  static std::unique_ptr<VideoEncoder> Create(const SdpVideoFormat& format);
};

class H264Decoder {
 public:
  // FFmpeg.
  static std::unique_ptr<VideoDecoder> Create();
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_H_
