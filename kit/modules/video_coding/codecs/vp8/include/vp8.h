/*
 * Hands out VP8 encoders and decoders behind the abstract video interfaces; each call returns an
 * object the caller owns, with no libvpx types in sight.
 */
#ifndef MODULES_VIDEO_CODING_CODECS_VP8_INCLUDE_VP8_H_
#define MODULES_VIDEO_CODING_CODECS_VP8_INCLUDE_VP8_H_

#include <memory>

#include "api/video_codecs/video_decoder.h"
#include "api/video_codecs/video_encoder.h"

namespace webrtc {

class VP8Encoder {
 public:
  // libvpx.
  static std::unique_ptr<VideoEncoder> Create();
};

class VP8Decoder {
 public:
  // libvpx.
  static std::unique_ptr<VideoDecoder> Create();
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_VP8_INCLUDE_VP8_H_
