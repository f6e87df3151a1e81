/*
 * Lists the formats it can encode and makes encoders for them by name, ignoring case. The adapter
 * it returns gets a maker rather than a finished encoder, because it needs one encoder per layer
 * and makes new ones at each InitEncode.
 */
#include "media/engine/internal_encoder_factory.h"

#include <strings.h>

#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "media/engine/simulcast_encoder_adapter.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/codecs/vp8/include/vp8.h"
#include "rtc_base/logging.h"

namespace webrtc {

std::vector<SdpVideoFormat> InternalEncoderFactory::GetSupportedFormats()
    const {
  std::vector<SdpVideoFormat> formats = SupportedH264Codecs();
  formats.push_back(SdpVideoFormat("VP8"));
  return formats;
}

VideoEncoderFactory::CodecInfo InternalEncoderFactory::QueryVideoEncoder(
    const SdpVideoFormat& format) const {
  // The answer is a default CodecInfo whatever the format, so it does not tell a supported format
  // from another.
  return CodecInfo();
}

std::unique_ptr<VideoEncoder> InternalEncoderFactory::CreateVideoEncoder(
    const SdpVideoFormat& format) {
  if (strcasecmp(format.name.c_str(), "H264") == 0) {
    // The lambda holds a copy of format because it runs after this call has returned, when the
    // reference may no longer be valid.
    return std::make_unique<SimulcastEncoderAdapter>(
        [format] { return H264Encoder::Create(format); });
  }
  if (strcasecmp(format.name.c_str(), "VP8") == 0) {
    return std::make_unique<SimulcastEncoderAdapter>(
        [] { return VP8Encoder::Create(); });
  }
  RTC_LOG(LS_WARNING) << "webrtc::InternalEncoderFactory::CreateVideoEncoder "
                      << "no encoder for " << format.ToString();
  return nullptr;
}

std::unique_ptr<VideoEncoderFactory> CreateBuiltinVideoEncoderFactory() {
  return std::make_unique<InternalEncoderFactory>();
}

}  // namespace webrtc
