/*
 * Reads and writes REMB messages, which carry a bitrate as an 18-bit mantissa and a 6-bit
 * exponent, followed by the SSRCs it applies to. Parse checks identifier, size and exponent before
 * it assigns any member. Create scales the bitrate down until it fits, so large values may lose
 * their low bits.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/remb.h"

#include <string.h>

#include <utility>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr size_t kFixedLength = 16;  // sender, media, "REMB", num/exp/mantissa
constexpr char kUniqueIdentifier[] = {'R', 'E', 'M', 'B'};
constexpr uint32_t kMaxMantissa = 0x3FFFF;

}  // namespace

bool Remb::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType || packet.fmt() != kFeedbackMessageType)
    return false;
  const size_t size = packet.payload_size_bytes();
  const uint8_t* data = packet.payload();
  if (size < kFixedLength || memcmp(data + 8, kUniqueIdentifier, 4) != 0)
    return false;
  const uint8_t number_of_ssrcs = data[12];
  // The size must match the announced count exactly; neither missing nor extra bytes are accepted.
  if (size != kFixedLength + 4u * number_of_ssrcs)
    return false;
  // Byte 13 is shared: exponent in the upper six bits, top two mantissa bits below.
  const uint8_t exponent = data[13] >> 2;
  const uint64_t mantissa = (static_cast<uint64_t>(data[13] & 0x03) << 16) |
                            ByteReader<uint16_t>::ReadBigEndian(data + 14);
  // A 6-bit exponent can overflow 64 bits; such a value means nothing.
  if (exponent > 45)
    return false;
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(data);
  // An 18-bit mantissa shifted by at most 45 fills 63 bits, so the sign bit stays clear.
  bitrate_bps_ = static_cast<int64_t>(mantissa << exponent);
  ssrcs_.clear();
  for (size_t i = 0; i < number_of_ssrcs; ++i)
    ssrcs_.push_back(
        ByteReader<uint32_t>::ReadBigEndian(data + kFixedLength + 4 * i));
  return true;
}

bool Remb::SetSsrcs(std::vector<uint32_t> ssrcs) {
  // The count is sent in one byte, so more than 255 are refused and the old list is kept.
  if (ssrcs.size() > kMaxNumberOfSsrcs)
    return false;
  ssrcs_ = std::move(ssrcs);
  return true;
}

size_t Remb::BlockLength() const {
  return CommonHeader::kHeaderSizeBytes + kFixedLength + 4 * ssrcs_.size();
}

bool Remb::Create(uint8_t* buffer, size_t* index, size_t max_length) const {
  if (bitrate_bps_ < 0 || *index + BlockLength() > max_length)
    return false;
  CreateHeader(kFeedbackMessageType, kPacketType, BlockLength(), buffer, index);
  uint8_t* out = buffer + *index;
  ByteWriter<uint32_t>::WriteBigEndian(out, sender_ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(out + 4, 0);
  memcpy(out + 8, kUniqueIdentifier, 4);
  uint64_t mantissa = static_cast<uint64_t>(bitrate_bps_);
  uint8_t exponent = 0;
  // Halves until 18 bits suffice, rounding down: 1000003 becomes mantissa 250000 with exponent 2
  // and reads back as 1000000. The largest int64_t needs 45 steps, just what Parse still accepts.
  while (mantissa > kMaxMantissa) {
    mantissa >>= 1;
    ++exponent;
  }
  out[12] = static_cast<uint8_t>(ssrcs_.size());
  out[13] = static_cast<uint8_t>((exponent << 2) | (mantissa >> 16));
  ByteWriter<uint16_t>::WriteBigEndian(
      out + 14, static_cast<uint16_t>(mantissa & 0xFFFF));
  *index += kFixedLength;
  for (uint32_t ssrc : ssrcs_) {
    ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, ssrc);
    *index += 4;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
