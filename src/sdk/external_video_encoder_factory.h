#ifndef SRC_SDK_EXTERNAL_VIDEO_ENCODER_FACTORY_H_
#define SRC_SDK_EXTERNAL_VIDEO_ENCODER_FACTORY_H_

#include <memory>
#include <vector>

#include "api/video_codecs/video_encoder_factory.h"

namespace zelvo {

// The video encoder factory of a machine whose hardware H.264 encoder
// opened: the kit's H.264 formats, each served by an ExternalEncoder.
class ExternalVideoEncoderFactory : public webrtc::VideoEncoderFactory {
 public:
  std::vector<webrtc::SdpVideoFormat> GetSupportedFormats() const override;
  CodecInfo QueryVideoEncoder(
      const webrtc::SdpVideoFormat& format) const override;
  std::unique_ptr<webrtc::VideoEncoder> CreateVideoEncoder(
      const webrtc::SdpVideoFormat& format) override;
};

}  // namespace zelvo

#endif  // SRC_SDK_EXTERNAL_VIDEO_ENCODER_FACTORY_H_
