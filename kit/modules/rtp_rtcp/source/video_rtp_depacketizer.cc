/*
 * Maps a codec type to a new depacketizer that the caller owns. Codecs other than H.264 and VP8
 * give null, so callers must check the result.
 */
#include "modules/rtp_rtcp/include/video_rtp_depacketizer.h"

#include "modules/rtp_rtcp/source/video_rtp_depacketizer_h264.h"
#include "modules/rtp_rtcp/source/video_rtp_depacketizer_vp8.h"

namespace webrtc {

std::unique_ptr<VideoRtpDepacketizer> VideoRtpDepacketizer::Create(
    VideoCodecType type) {
  switch (type) {
    case kVideoCodecH264:
      return std::make_unique<VideoRtpDepacketizerH264>();
    case kVideoCodecVP8:
      return std::make_unique<VideoRtpDepacketizerVp8>();
    default:
      return nullptr;
  }
}

}  // namespace webrtc
