/*
 * Reads and writes negative acknowledgements. The lost sequence numbers are held twice:
 * packet_ids_ is the plain list and items_ its wire form, a first number plus a 16-bit mask for
 * the 16 that follow. Parse expands items into ids and SetPacketIds packs ids into items, so both
 * must change together; BlockLength and Create look only at items_.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"

#include <utility>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr size_t kCommonFeedbackLength = 8;
constexpr size_t kItemLength = 4;

}  // namespace

bool Nack::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType || packet.fmt() != kFeedbackMessageType)
    return false;
  const size_t size = packet.payload_size_bytes();
  if (size < kCommonFeedbackLength + kItemLength ||
      (size - kCommonFeedbackLength) % kItemLength != 0) {
    return false;
  }
  const uint8_t* data = packet.payload();
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(data);
  media_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(data + 4);
  items_.clear();
  packet_ids_.clear();
  for (size_t pos = kCommonFeedbackLength; pos < size; pos += kItemLength) {
    Item item{ByteReader<uint16_t>::ReadBigEndian(data + pos),
              ByteReader<uint16_t>::ReadBigEndian(data + pos + 2)};
    items_.push_back(item);
    packet_ids_.push_back(item.first_pid);
    // Bit n stands for first_pid + n + 1: first_pid 100 with mask 5 gives 100, 101 and 103. The
    // cast wraps past 65535 to 0.
    for (int bit = 0; bit < 16; ++bit) {
      if (item.bitmask & (1 << bit))
        packet_ids_.push_back(static_cast<uint16_t>(item.first_pid + bit + 1));
    }
  }
  return true;
}

void Nack::SetPacketIds(std::vector<uint16_t> ids) {
  packet_ids_ = std::move(ids);
  Pack();
}

// Greedy: an item takes following ids while they fit its mask, and the first that does not starts
// the next item.
void Nack::Pack() {
  items_.clear();
  for (size_t i = 0; i < packet_ids_.size();) {
    Item item{packet_ids_[i++], 0};
    while (i < packet_ids_.size()) {
      // Unsigned 16-bit distance, so wraparound works: 65534, 65535, 2 gives shifts 0 and 3 and
      // one item with mask 9. A duplicate or an earlier id wraps to a large shift and opens a new
      // item.
      const uint16_t shift =
          static_cast<uint16_t>(packet_ids_[i] - item.first_pid - 1);
      if (shift >= 16)
        break;
      item.bitmask |= static_cast<uint16_t>(1 << shift);
      ++i;
    }
    items_.push_back(item);
  }
}

size_t Nack::BlockLength() const {
  return CommonHeader::kHeaderSizeBytes + kCommonFeedbackLength +
         items_.size() * kItemLength;
}

bool Nack::Create(uint8_t* buffer, size_t* index, size_t max_length) const {
  // With no ids there is nothing to report, so nothing is written.
  if (items_.empty() || *index + BlockLength() > max_length)
    return false;
  CreateHeader(kFeedbackMessageType, kPacketType, BlockLength(), buffer, index);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, sender_ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index + 4, media_ssrc_);
  *index += kCommonFeedbackLength;
  for (const Item& item : items_) {
    ByteWriter<uint16_t>::WriteBigEndian(buffer + *index, item.first_pid);
    ByteWriter<uint16_t>::WriteBigEndian(buffer + *index + 2, item.bitmask);
    *index += kItemLength;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
