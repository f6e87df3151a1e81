#ifndef MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/array_view.h"
#include "api/video/rtp_fragmentation_header.h"
#include "modules/rtp_rtcp/include/rtp_video_header.h"
#include "modules/rtp_rtcp/source/rtp_packet.h"

namespace webrtc {

struct PayloadSizeLimits {
  int max_payload_len = 1200;
  // Room kept free in the first, last or only packet (header extensions).
  int first_packet_reduction_len = 0;
  int last_packet_reduction_len = 0;
  int single_packet_reduction_len = 0;
};

// Splits one encoded frame into RTP payloads.
class RtpPacketizer {
 public:
  // Null when the codec has no packetizer or the frame cannot be sent with
  // these limits (an H.264 NAL unit too large for single-NAL mode).
  // |fragmentation| is required for H.264.
  static std::unique_ptr<RtpPacketizer> Create(
      VideoCodecType type,
      rtc::ArrayView<const uint8_t> payload,
      PayloadSizeLimits limits,
      const RTPVideoHeader& rtp_video_header,
      const RTPFragmentationHeader* fragmentation);

  virtual ~RtpPacketizer() = default;

  virtual size_t NumPackets() const = 0;
  // Writes the next payload into |packet| and sets its marker on the last
  // one. False when no packet is left or |packet| has no room.
  virtual bool NextPacket(RtpPacket* packet) = 0;

 protected:
  // Payload bytes that fit every packet of a frame under |limits|.
  static int UniformCapacity(const PayloadSizeLimits& limits);
  // Sizes of the fewest parts of at most |max_part| bytes that |total|
  // splits into, as even as possible.
  static std::vector<size_t> SplitEvenly(size_t total, size_t max_part);
};

// Packetizers that prepare every payload up front.
class PreparedRtpPacketizer : public RtpPacketizer {
 public:
  size_t NumPackets() const override;
  bool NextPacket(RtpPacket* packet) override;

 protected:
  std::vector<std::vector<uint8_t>> payloads_;

 private:
  size_t next_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_H_
