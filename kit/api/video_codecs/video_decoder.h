#ifndef API_VIDEO_CODECS_VIDEO_DECODER_H_
#define API_VIDEO_CODECS_VIDEO_DECODER_H_

#include <cstdint>

#include "absl/types/optional.h"
#include "api/video/encoded_image.h"
#include "api/video/video_frame.h"
#include "api/video_codecs/video_codec.h"

namespace webrtc {

class DecodedImageCallback {
 public:
  virtual ~DecodedImageCallback() {}

  virtual int32_t Decoded(VideoFrame& decoded_image) = 0;
  virtual int32_t Decoded(VideoFrame& decoded_image, int64_t decode_time_ms);
  virtual void Decoded(VideoFrame& decoded_image,
                       absl::optional<int32_t> decode_time_ms,
                       absl::optional<uint8_t> qp);
};

// Lives on the receive stream's decoding thread.
class VideoDecoder {
 public:
  virtual ~VideoDecoder() {}

  virtual int32_t InitDecode(const VideoCodec* codec_settings,
                             int32_t number_of_cores) = 0;
  // A decode error (WEBRTC_VIDEO_CODEC_ERROR) makes the caller ask for a
  // key frame. |missing_frames|: frames before this one were lost.
  virtual int32_t Decode(const EncodedImage& input_image,
                         bool missing_frames,
                         int64_t render_time_ms) = 0;
  virtual int32_t RegisterDecodeCompleteCallback(
      DecodedImageCallback* callback) = 0;
  virtual int32_t Release() = 0;

  virtual const char* ImplementationName() const;
};

}  // namespace webrtc

#endif  // API_VIDEO_CODECS_VIDEO_DECODER_H_
