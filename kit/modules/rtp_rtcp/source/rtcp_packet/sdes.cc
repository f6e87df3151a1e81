/*
 * Reads and writes SDES packets, keeping one CNAME per source. Parse walks the chunks into a local
 * list and replaces the stored one when the whole packet has held together. For sending, AddCName
 * fills the list, and BlockLength and Create both rely on ChunkSize, so the announced length
 * matches the bytes written.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/sdes.h"

#include <string.h>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr uint8_t kTerminatorTag = 0;
constexpr uint8_t kCnameTag = 1;

}  // namespace

bool Sdes::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType)
    return false;
  std::vector<Chunk> chunks;
  const uint8_t* data = packet.payload();
  const size_t size = packet.payload_size_bytes();
  size_t pos = 0;
  for (size_t i = 0; i < packet.count(); ++i) {
    // A chunk: SSRC, items, a terminating zero, padding to 32 bits.
    if (size - pos < 8)
      return false;
    Chunk chunk{ByteReader<uint32_t>::ReadBigEndian(data + pos), ""};
    pos += 4;
    bool cname_found = false;
    while (true) {
      if (pos >= size)
        return false;
      const uint8_t tag = data[pos];
      if (tag == kTerminatorTag) {
        ++pos;
        break;
      }
      // The two-byte test comes first: it makes the length byte readable and keeps the second
      // subtraction from wrapping.
      if (size - pos < 2 || size - pos - 2 < data[pos + 1])
        return false;
      const uint8_t length = data[pos + 1];
      if (tag == kCnameTag && !cname_found) {
        chunk.cname.assign(reinterpret_cast<const char*>(data + pos + 2),
                           length);
        cname_found = true;
      }
      pos += 2 + length;
    }
    // With a 3-byte CNAME the first chunk ends at 4 + 2 + 3 + 1 = 10 and the next starts at 12.
    pos = (pos + 3) / 4 * 4;
    if (pos > size)
      return false;
    // Chunks without a CNAME are dropped, so chunks() can be shorter than the header's count.
    if (cname_found)
      chunks.push_back(std::move(chunk));
  }
  sender_ssrc_ = chunks.empty() ? 0 : chunks.front().ssrc;
  chunks_ = std::move(chunks);
  return true;
}

bool Sdes::AddCName(uint32_t ssrc, const std::string& cname) {
  if (chunks_.size() >= kMaxNumberOfChunks || cname.empty() ||
      cname.size() > 0xFF) {
    return false;
  }
  chunks_.push_back({ssrc, cname});
  return true;
}

size_t Sdes::ChunkSize(const Chunk& chunk) {
  // SSRC, tag, length, text, at least one terminating zero, padding.
  const size_t unpadded = 4 + 2 + chunk.cname.size() + 1;
  // A 5-byte CNAME gives exactly 12; a 6-byte one gives 13, padded to 16.
  return (unpadded + 3) / 4 * 4;
}

size_t Sdes::BlockLength() const {
  size_t length = CommonHeader::kHeaderSizeBytes;
  for (const Chunk& chunk : chunks_)
    length += ChunkSize(chunk);
  return length;
}

bool Sdes::Create(uint8_t* buffer, size_t* index, size_t max_length) const {
  if (*index + BlockLength() > max_length)
    return false;
  CreateHeader(static_cast<uint8_t>(chunks_.size()), kPacketType, BlockLength(),
               buffer, index);
  for (const Chunk& chunk : chunks_) {
    const size_t chunk_size = ChunkSize(chunk);
    uint8_t* out = buffer + *index;
    // Zeroing first supplies the terminator and the padding that the writes below leave alone.
    memset(out, 0, chunk_size);
    ByteWriter<uint32_t>::WriteBigEndian(out, chunk.ssrc);
    out[4] = kCnameTag;
    out[5] = static_cast<uint8_t>(chunk.cname.size());
    memcpy(out + 6, chunk.cname.data(), chunk.cname.size());
    *index += chunk_size;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
