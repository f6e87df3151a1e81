/*
 * Reads and writes picture loss indications, whose payload is just the sender SSRC and the media
 * SSRC.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {

bool Pli::Parse(const CommonHeader& packet) {
  // Both SSRCs must be present; bytes beyond the first 8 are tolerated and ignored.
  if (packet.type() != kPacketType || packet.fmt() != kFeedbackMessageType ||
      packet.payload_size_bytes() < 8) {
    return false;
  }
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(packet.payload());
  media_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(packet.payload() + 4);
  return true;
}

size_t Pli::BlockLength() const {
  // The size is fixed at 12 bytes, which makes the header's length field 2.
  return CommonHeader::kHeaderSizeBytes + 8;
}

bool Pli::Create(uint8_t* buffer, size_t* index, size_t max_length) const {
  if (*index + BlockLength() > max_length)
    return false;
  CreateHeader(kFeedbackMessageType, kPacketType, BlockLength(), buffer, index);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, sender_ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index + 4, media_ssrc_);
  *index += 8;
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
