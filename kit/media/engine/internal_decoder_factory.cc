/*
 * Offers H.264 and VP8 decoding, choosing the decoder by the format's name alone; its parameters,
 * such as an H.264 profile, play no part.
 */
#include "media/engine/internal_decoder_factory.h"

#include <strings.h>

#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/codecs/vp8/include/vp8.h"
#include "rtc_base/logging.h"

namespace webrtc {

std::vector<SdpVideoFormat> InternalDecoderFactory::GetSupportedFormats()
    const {
  std::vector<SdpVideoFormat> formats = SupportedH264Codecs();
  formats.push_back(SdpVideoFormat("VP8"));
  return formats;
}

std::unique_ptr<VideoDecoder> InternalDecoderFactory::CreateVideoDecoder(
    const SdpVideoFormat& format) {
  // The comparison ignores case, as SDP codec names do, so "h264" matches too.
  if (strcasecmp(format.name.c_str(), "H264") == 0)
    return H264Decoder::Create();
  if (strcasecmp(format.name.c_str(), "VP8") == 0)
    return VP8Decoder::Create();
  // Any other name ends here with a logged warning and null, which the caller has to check for.
  RTC_LOG(LS_WARNING) << "webrtc::InternalDecoderFactory::CreateVideoDecoder "
                      << "no decoder for " << format.ToString();
  return nullptr;
}

std::unique_ptr<VideoDecoderFactory> CreateBuiltinVideoDecoderFactory() {
  return std::make_unique<InternalDecoderFactory>();
}

}  // namespace webrtc
