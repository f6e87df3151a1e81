#include "src/sdk/external_video_encoder_factory.h"

#include "modules/video_coding/codecs/h264/include/h264.h"
#include "src/sdk/external_encoder.h"

namespace zelvo {

std::vector<webrtc::SdpVideoFormat>
ExternalVideoEncoderFactory::GetSupportedFormats() const {
  return webrtc::SupportedH264Codecs();
}

webrtc::VideoEncoderFactory::CodecInfo
ExternalVideoEncoderFactory::QueryVideoEncoder(
    const webrtc::SdpVideoFormat&) const {
  CodecInfo info;
  info.is_hardware_accelerated = true;
  info.has_internal_source = false;
  return info;
}

std::unique_ptr<webrtc::VideoEncoder>
ExternalVideoEncoderFactory::CreateVideoEncoder(const webrtc::SdpVideoFormat&) {
  return std::make_unique<ExternalEncoder>();
}

}  // namespace zelvo
