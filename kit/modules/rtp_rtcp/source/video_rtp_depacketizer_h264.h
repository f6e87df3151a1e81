#ifndef MODULES_RTP_RTCP_SOURCE_VIDEO_RTP_DEPACKETIZER_H264_H_
#define MODULES_RTP_RTCP_SOURCE_VIDEO_RTP_DEPACKETIZER_H264_H_

#include "modules/rtp_rtcp/include/video_rtp_depacketizer.h"

namespace webrtc {

// Single NAL units, STAP-A and FU-A (RFC 6184). A packet is marked first
// in its frame when it carries a parameter set, an access-unit delimiter,
// SEI, or the start of a slice whose first_mb_in_slice is 0.
class VideoRtpDepacketizerH264 : public VideoRtpDepacketizer {
 public:
  absl::optional<ParsedRtpPayload> Parse(
      rtc::ArrayView<const uint8_t> rtp_payload) override;

 private:
  bool ParseStapA(rtc::ArrayView<const uint8_t> payload,
                  ParsedRtpPayload* parsed);
  bool ParseFuA(rtc::ArrayView<const uint8_t> payload,
                ParsedRtpPayload* parsed);
  void ParseSingleNalu(rtc::ArrayView<const uint8_t> payload,
                       ParsedRtpPayload* parsed);
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_VIDEO_RTP_DEPACKETIZER_H264_H_
