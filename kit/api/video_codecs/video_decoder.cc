/*
 * Chains the longer Decoded() overloads down to the one-argument form, so a callback has to
 * implement only that one.
 */
#include "api/video_codecs/video_decoder.h"

namespace webrtc {

int32_t DecodedImageCallback::Decoded(VideoFrame& decoded_image,
                                      int64_t decode_time_ms) {
  return Decoded(decoded_image);
}

// An absent decode time is passed on as -1, and the QP is dropped; override this overload to
// receive it.
void DecodedImageCallback::Decoded(VideoFrame& decoded_image,
                                   absl::optional<int32_t> decode_time_ms,
                                   absl::optional<uint8_t> qp) {
  Decoded(decoded_image, decode_time_ms.value_or(-1));
}

const char* VideoDecoder::ImplementationName() const {
  return "unknown";
}

}  // namespace webrtc
