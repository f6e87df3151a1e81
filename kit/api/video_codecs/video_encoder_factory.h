#ifndef API_VIDEO_CODECS_VIDEO_ENCODER_FACTORY_H_
#define API_VIDEO_CODECS_VIDEO_ENCODER_FACTORY_H_

#include <memory>
#include <vector>

#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_encoder.h"

namespace webrtc {

class VideoEncoderFactory {
 public:
  struct CodecInfo {
    bool is_hardware_accelerated = false;
    // The encoder takes its frames itself, not from the track.
    bool has_internal_source = false;
  };

  virtual ~VideoEncoderFactory() {}

  virtual std::vector<SdpVideoFormat> GetSupportedFormats() const = 0;
  virtual CodecInfo QueryVideoEncoder(const SdpVideoFormat& format) const = 0;
  // Null for a format the factory does not support.
  virtual std::unique_ptr<VideoEncoder> CreateVideoEncoder(
      const SdpVideoFormat& format) = 0;
};

}  // namespace webrtc

#endif  // API_VIDEO_CODECS_VIDEO_ENCODER_FACTORY_H_
