#ifndef MODULES_RTP_RTCP_INCLUDE_VIDEO_RTP_DEPACKETIZER_H_
#define MODULES_RTP_RTCP_INCLUDE_VIDEO_RTP_DEPACKETIZER_H_

#include <memory>

#include "absl/types/optional.h"
#include "api/array_view.h"
#include "api/video/video_codec_type.h"
#include "modules/rtp_rtcp/include/rtp_video_header.h"
#include "rtc_base/copy_on_write_buffer.h"

namespace webrtc {

// Reads the codec payload of one received video packet. Input comes from
// the network: anything malformed yields nullopt (the caller drops and
// counts the packet), never a crash.
class VideoRtpDepacketizer {
 public:
  struct ParsedRtpPayload {
    RTPVideoHeader video_header;
    // Bytes for the decoder: H.264 NAL units with Annex B start codes (the
    // continuation of a fragmented unit without one), VP8 partition data.
    rtc::CopyOnWriteBuffer video_payload;
  };

  // Null for codecs without a depacketizer.
  static std::unique_ptr<VideoRtpDepacketizer> Create(VideoCodecType type);

  virtual ~VideoRtpDepacketizer() = default;
  virtual absl::optional<ParsedRtpPayload> Parse(
      rtc::ArrayView<const uint8_t> rtp_payload) = 0;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_INCLUDE_VIDEO_RTP_DEPACKETIZER_H_
