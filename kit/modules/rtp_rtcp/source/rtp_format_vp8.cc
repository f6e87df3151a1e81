#include "modules/rtp_rtcp/source/rtp_format_vp8.h"

namespace webrtc {

std::vector<uint8_t> RtpPacketizerVp8::BuildDescriptor(
    const RTPVideoHeaderVP8& header,
    bool start) {
  std::vector<uint8_t> descriptor;
  const bool has_picture_id = header.pictureId != kNoPictureId;
  const bool has_tl0 = header.tl0PicIdx != kNoTl0PicIdx;
  const bool has_tid = header.temporalIdx != kNoTemporalIdxVp8;
  const bool has_key_idx = header.keyIdx != kNoKeyIdxVp8;
  const bool extended = has_picture_id || has_tl0 || has_tid || has_key_idx;
  uint8_t first = 0;
  if (extended)
    first |= vp8_descriptor::kXBit;
  if (header.nonReference)
    first |= vp8_descriptor::kNBit;
  if (start)
    first |= vp8_descriptor::kSBit;
  first |= static_cast<uint8_t>(header.partitionId & 0x07);
  descriptor.push_back(first);
  if (!extended)
    return descriptor;
  descriptor.push_back((has_picture_id ? vp8_descriptor::kIBit : 0) |
                       (has_tl0 ? vp8_descriptor::kLBit : 0) |
                       (has_tid ? vp8_descriptor::kTBit : 0) |
                       (has_key_idx ? vp8_descriptor::kKBit : 0));
  if (has_picture_id) {
    const uint16_t picture_id =
        static_cast<uint16_t>(header.pictureId) & 0x7FFF;
    descriptor.push_back(vp8_descriptor::kMBit |
                         static_cast<uint8_t>(picture_id >> 8));
    descriptor.push_back(static_cast<uint8_t>(picture_id & 0xFF));
  }
  if (has_tl0)
    descriptor.push_back(static_cast<uint8_t>(header.tl0PicIdx));
  if (has_tid || has_key_idx) {
    uint8_t tk = 0;
    if (has_tid)
      tk |= static_cast<uint8_t>((header.temporalIdx & 0x03) << 6) |
            (header.layerSync ? vp8_descriptor::kYBit : 0);
    if (has_key_idx)
      tk |= static_cast<uint8_t>(header.keyIdx & 0x1F);
    descriptor.push_back(tk);
  }
  return descriptor;
}

RtpPacketizerVp8::RtpPacketizerVp8(rtc::ArrayView<const uint8_t> payload,
                                   PayloadSizeLimits limits,
                                   const RTPVideoHeaderVP8& header) {
  const size_t descriptor_size = BuildDescriptor(header, true).size();
  const int capacity = UniformCapacity(limits);
  if (capacity <= static_cast<int>(descriptor_size) || payload.empty())
    return;
  const std::vector<size_t> sizes =
      SplitEvenly(payload.size(), capacity - descriptor_size);
  size_t offset = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t size = sizes[i];
    std::vector<uint8_t> packet = BuildDescriptor(header, i == 0);
    packet.insert(packet.end(), payload.begin() + offset,
                  payload.begin() + offset + size);
    payloads_.push_back(std::move(packet));
    offset += size;
  }
}

}  // namespace webrtc
