#ifndef MODULES_RTP_RTCP_SOURCE_VIDEO_RTP_DEPACKETIZER_VP8_H_
#define MODULES_RTP_RTCP_SOURCE_VIDEO_RTP_DEPACKETIZER_VP8_H_

#include <cstddef>

#include "modules/rtp_rtcp/include/video_rtp_depacketizer.h"

namespace webrtc {

// The VP8 payload descriptor of RFC 7741. The first packet of a frame (S
// set, partition 0) tells key frames and their size.
class VideoRtpDepacketizerVp8 : public VideoRtpDepacketizer {
 public:
  absl::optional<ParsedRtpPayload> Parse(
      rtc::ArrayView<const uint8_t> rtp_payload) override;

  // Size of the descriptor at the start of |payload|, filling |header|; 0
  // when it is malformed.
  static size_t ParseDescriptor(rtc::ArrayView<const uint8_t> payload,
                                RTPVideoHeader* header);
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_VIDEO_RTP_DEPACKETIZER_VP8_H_
