#ifndef MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP8_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP8_H_

#include <cstdint>
#include <vector>

#include "api/array_view.h"
#include "modules/rtp_rtcp/source/rtp_format.h"
#include "modules/video_coding/codecs/vp8/include/vp8_globals.h"

namespace webrtc {

// RFC 7741: the frame split into even parts, each behind a payload
// descriptor; S is set on the first.
class RtpPacketizerVp8 : public PreparedRtpPacketizer {
 public:
  RtpPacketizerVp8(rtc::ArrayView<const uint8_t> payload,
                   PayloadSizeLimits limits,
                   const RTPVideoHeaderVP8& header);

  // The descriptor for |header|; |start| sets S.
  static std::vector<uint8_t> BuildDescriptor(const RTPVideoHeaderVP8& header,
                                              bool start);
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP8_H_
