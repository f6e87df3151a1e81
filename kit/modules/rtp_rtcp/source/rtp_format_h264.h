#ifndef MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H264_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H264_H_

#include <cstddef>
#include <cstdint>

#include "api/array_view.h"
#include "api/video/rtp_fragmentation_header.h"
#include "api/video_codecs/video_codec.h"
#include "modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

// RFC 6184: NAL units that fit go out whole, consecutive small ones
// aggregated in STAP-A, large ones split into FU-A; in single-NAL mode
// every unit must fit one packet (NumPackets() is 0 otherwise).
class RtpPacketizerH264 : public PreparedRtpPacketizer {
 public:
  RtpPacketizerH264(rtc::ArrayView<const uint8_t> payload,
                    PayloadSizeLimits limits,
                    H264PacketizationMode packetization_mode,
                    const RTPFragmentationHeader& fragmentation);

 private:
  bool Packetize(rtc::ArrayView<const uint8_t> payload,
                 const RTPFragmentationHeader& fragmentation);
  // Aggregates units [first, ...) while they fit; returns the next unit.
  size_t AddStapA(const std::vector<rtc::ArrayView<const uint8_t>>& nalus,
                  size_t first);
  void AddFuA(rtc::ArrayView<const uint8_t> nalu);

  const int capacity_;
  const H264PacketizationMode mode_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H264_H_
