/*
 * Reads and writes BYE packets. The first source on the wire is the sender SSRC held by the base
 * class and the rest are csrcs_, so the header count is one more than the size of csrcs_. Parse
 * assigns members only after its checks have passed, so a rejected packet leaves the object as it
 * was.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/bye.h"

#include <string.h>

#include <utility>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {

bool Bye::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType)
    return false;
  const uint8_t count = packet.count();
  const size_t size = packet.payload_size_bytes();
  if (size < 4u * count)
    return false;
  const uint8_t* data = packet.payload();
  std::string reason;
  const size_t reason_offset = 4u * count;
  if (size > reason_offset) {
    const size_t length = data[reason_offset];
    // The length byte itself is taken off first; this cannot wrap, because size is larger than
    // reason_offset here.
    if (size - reason_offset - 1 < length)
      return false;
    reason.assign(reinterpret_cast<const char*>(data + reason_offset + 1),
                  length);
  }
  // A count of 0 is accepted and gives sender SSRC 0 and no CSRCs.
  sender_ssrc_ = count > 0 ? ByteReader<uint32_t>::ReadBigEndian(data) : 0;
  csrcs_.clear();
  for (size_t i = 1; i < count; ++i)
    csrcs_.push_back(ByteReader<uint32_t>::ReadBigEndian(data + 4 * i));
  reason_ = std::move(reason);
  return true;
}

bool Bye::SetCsrcs(std::vector<uint32_t> csrcs) {
  if (csrcs.size() > kMaxNumberOfCsrcs)
    return false;
  csrcs_ = std::move(csrcs);
  return true;
}

void Bye::SetReason(std::string reason) {
  // The length is sent in a single byte, so longer text is cut to 255 bytes.
  if (reason.size() > 0xFF)
    reason.resize(0xFF);
  reason_ = std::move(reason);
}

size_t Bye::BlockLength() const {
  size_t source_count = 1 + csrcs_.size();
  // Length byte plus text, rounded up to whole 32-bit words: 5 characters take (1 + 5 + 3) / 4 * 4
  // = 8 bytes.
  size_t reason_size = reason_.empty() ? 0 : (1 + reason_.size() + 3) / 4 * 4;
  return CommonHeader::kHeaderSizeBytes + 4 * source_count + reason_size;
}

bool Bye::Create(uint8_t* buffer, size_t* index, size_t max_length) const {
  if (*index + BlockLength() > max_length)
    return false;
  const size_t start = *index;
  CreateHeader(static_cast<uint8_t>(1 + csrcs_.size()), kPacketType,
               BlockLength(), buffer, index);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, sender_ssrc_);
  *index += 4;
  for (uint32_t csrc : csrcs_) {
    ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, csrc);
    *index += 4;
  }
  if (!reason_.empty()) {
    const size_t end = start + BlockLength();
    // Clearing up to end first leaves zeros in the padding behind the text.
    memset(buffer + *index, 0, end - *index);
    buffer[*index] = static_cast<uint8_t>(reason_.size());
    memcpy(buffer + *index + 1, reason_.data(), reason_.size());
    *index = end;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
