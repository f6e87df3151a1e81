/*
 * Serializes RTCP packets: Build sizes a buffer from BlockLength, lets the virtual Create fill it
 * and returns the bytes written, or an empty vector when Create fails. A compound packet forwards
 * both calls to its parts in append order, so the parts share one buffer and one running index.
 */
#include "modules/rtp_rtcp/source/rtcp_packet.h"

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {

std::vector<uint8_t> RtcpPacket::Build() const {
  std::vector<uint8_t> buffer(BlockLength());
  size_t index = 0;
  if (!Create(buffer.data(), &index, buffer.size()))
    return {};
  buffer.resize(index);
  return buffer;
}

void RtcpPacket::CreateHeader(uint8_t count_or_format,
                              uint8_t packet_type,
                              size_t block_length,
                              uint8_t* buffer,
                              size_t* pos) {
  // 0x80 sets version 2 with the padding bit clear; the mask keeps a large count from spilling
  // into those bits.
  buffer[*pos] = static_cast<uint8_t>(0x80 | (count_or_format & 0x1F));
  buffer[*pos + 1] = packet_type;
  ByteWriter<uint16_t>::WriteBigEndian(
      buffer + *pos + 2, static_cast<uint16_t>(HeaderLength(block_length)));
  *pos += 4;
}

size_t CompoundPacket::BlockLength() const {
  size_t length = 0;
  for (const RtcpPacket* packet : packets_)
    length += packet->BlockLength();
  return length;
}

bool CompoundPacket::Create(uint8_t* buffer,
                            size_t* index,
                            size_t max_length) const {
  for (const RtcpPacket* packet : packets_) {
    if (!packet->Create(buffer, index, max_length))
      return false;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
