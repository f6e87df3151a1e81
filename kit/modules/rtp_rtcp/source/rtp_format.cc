#include "modules/rtp_rtcp/source/rtp_format.h"

#include <string.h>

#include <algorithm>

#include "modules/rtp_rtcp/source/rtp_format_h264.h"
#include "modules/rtp_rtcp/source/rtp_format_vp8.h"

namespace webrtc {

std::unique_ptr<RtpPacketizer> RtpPacketizer::Create(
    VideoCodecType type,
    rtc::ArrayView<const uint8_t> payload,
    PayloadSizeLimits limits,
    const RTPVideoHeader& rtp_video_header,
    const RTPFragmentationHeader* fragmentation) {
  if (UniformCapacity(limits) <= 0 || payload.empty())
    return nullptr;
  switch (type) {
    case kVideoCodecH264: {
      if (fragmentation == nullptr)
        return nullptr;
      auto packetizer = std::make_unique<RtpPacketizerH264>(
          payload, limits, rtp_video_header.h264.packetization_mode,
          *fragmentation);
      if (packetizer->NumPackets() == 0)
        return nullptr;
      return packetizer;
    }
    case kVideoCodecVP8:
      return std::make_unique<RtpPacketizerVp8>(payload, limits,
                                                rtp_video_header.vp8);
    default:
      return nullptr;
  }
}

int RtpPacketizer::UniformCapacity(const PayloadSizeLimits& limits) {
  return limits.max_payload_len -
         std::max({limits.first_packet_reduction_len,
                   limits.last_packet_reduction_len,
                   limits.single_packet_reduction_len, 0});
}

std::vector<size_t> RtpPacketizer::SplitEvenly(size_t total, size_t max_part) {
  std::vector<size_t> parts;
  if (total == 0 || max_part == 0)
    return parts;
  const size_t count = (total + max_part - 1) / max_part;
  const size_t base = total / count;
  const size_t larger = total % count;
  for (size_t i = 0; i < count; ++i)
    parts.push_back(base + (i < larger ? 1 : 0));
  return parts;
}

size_t PreparedRtpPacketizer::NumPackets() const {
  return payloads_.size() - next_;
}

bool PreparedRtpPacketizer::NextPacket(RtpPacket* packet) {
  if (next_ >= payloads_.size())
    return false;
  const std::vector<uint8_t>& payload = payloads_[next_];
  uint8_t* buffer = packet->AllocatePayload(payload.size());
  if (buffer == nullptr)
    return false;
  memcpy(buffer, payload.data(), payload.size());
  ++next_;
  packet->SetMarker(next_ == payloads_.size());
  return true;
}

}  // namespace webrtc
