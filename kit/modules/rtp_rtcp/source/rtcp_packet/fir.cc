/*
 * Reads and writes full intra requests: sender SSRC, an unused media SSRC, then one 8-byte entry
 * per requested source. Parse does its checks before touching the members, so a rejected packet
 * leaves the earlier requests in place.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"

#include <string.h>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr size_t kCommonFeedbackLength = 8;
constexpr size_t kFciLength = 8;

}  // namespace

bool Fir::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType || packet.fmt() != kFeedbackMessageType)
    return false;
  const size_t size = packet.payload_size_bytes();
  // At least one entry is required and entries must be whole: a 20-byte payload fails, because the
  // 12 bytes after the common part are not a multiple of 8.
  if (size < kCommonFeedbackLength + kFciLength ||
      (size - kCommonFeedbackLength) % kFciLength != 0) {
    return false;
  }
  const uint8_t* data = packet.payload();
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(data);
  items_.clear();
  // Only the first five bytes of an entry are used; the last three are ignored.
  for (size_t pos = kCommonFeedbackLength; pos < size; pos += kFciLength)
    items_.push_back(
        {ByteReader<uint32_t>::ReadBigEndian(data + pos), data[pos + 4]});
  return true;
}

size_t Fir::BlockLength() const {
  return CommonHeader::kHeaderSizeBytes + kCommonFeedbackLength +
         kFciLength * items_.size();
}

bool Fir::Create(uint8_t* buffer, size_t* index, size_t max_length) const {
  // A request without entries is refused here, as Parse would reject it too.
  if (items_.empty() || *index + BlockLength() > max_length)
    return false;
  CreateHeader(kFeedbackMessageType, kPacketType, BlockLength(), buffer, index);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, sender_ssrc_);
  // The media source field of a FIR is unused and zero.
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index + 4, 0);
  *index += kCommonFeedbackLength;
  for (const Request& request : items_) {
    // Zeroes the three bytes after the sequence number, which are not written below.
    memset(buffer + *index, 0, kFciLength);
    ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, request.ssrc);
    buffer[*index + 4] = request.seq_nr;
    *index += kFciLength;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
