/*
 * Reads and writes extended reports: a sender SSRC followed by typed blocks, each with its own
 * 4-byte header. Parse walks the blocks into local variables and assigns the members at the end,
 * so a rejected packet changes nothing, and an accepted one without a given block clears what was
 * held for it. Create writes the optional receiver time first and then a single DLRR block with
 * the collected items; BlockLength must count the same parts.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr uint8_t kRrtrBlockType = 4;
constexpr uint8_t kDlrrBlockType = 5;
constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kRrtrBodySize = 8;
constexpr size_t kDlrrItemSize = 12;

}  // namespace

bool ExtendedReports::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType || packet.payload_size_bytes() < 4)
    return false;
  const uint8_t* data = packet.payload();
  const size_t size = packet.payload_size_bytes();
  absl::optional<uint64_t> rrtr;
  std::vector<Dlrr> dlrr;
  size_t pos = 4;
  // One to three bytes left over at the end cannot hold a block header and are ignored.
  while (pos + kBlockHeaderSize <= size) {
    const uint8_t type = data[pos];
    // The block length is in 32-bit words without the block header: 2 means a body of 8 bytes.
    const size_t body = 4 * ByteReader<uint16_t>::ReadBigEndian(data + pos + 2);
    pos += kBlockHeaderSize;
    // The loop condition guarantees pos is at most size here, so the subtraction cannot wrap.
    if (body > size - pos)
      return false;  // a block that runs past the packet
    // A known type with an unexpected length is skipped like an unknown type. If the block is
    // repeated, the last one wins.
    if (type == kRrtrBlockType && body == kRrtrBodySize) {
      rrtr = ByteReader<uint64_t>::ReadBigEndian(data + pos);
    } else if (type == kDlrrBlockType && body % kDlrrItemSize == 0) {
      for (size_t item = pos; item < pos + body; item += kDlrrItemSize) {
        // The cap spans the DLRR blocks of the packet together; further items are dropped, but the
        // packet is still accepted.
        if (dlrr.size() >= kMaxDlrrItems)
          break;
        dlrr.push_back({ByteReader<uint32_t>::ReadBigEndian(data + item),
                        ByteReader<uint32_t>::ReadBigEndian(data + item + 4),
                        ByteReader<uint32_t>::ReadBigEndian(data + item + 8)});
      }
    }
    pos += body;
  }
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(data);
  rrtr_ntp_ = rrtr;
  dlrr_ = std::move(dlrr);
  return true;
}

bool ExtendedReports::AddDlrr(const Dlrr& item) {
  if (dlrr_.size() >= kMaxDlrrItems)
    return false;
  dlrr_.push_back(item);
  return true;
}

size_t ExtendedReports::BlockLength() const {
  size_t length = CommonHeader::kHeaderSizeBytes + 4;
  if (rrtr_ntp_)
    length += kBlockHeaderSize + kRrtrBodySize;
  // Items share one block header, and with no items the block is left out entirely.
  if (!dlrr_.empty())
    length += kBlockHeaderSize + dlrr_.size() * kDlrrItemSize;
  return length;
}

bool ExtendedReports::Create(uint8_t* buffer,
                             size_t* index,
                             size_t max_length) const {
  if (*index + BlockLength() > max_length)
    return false;
  CreateHeader(0, kPacketType, BlockLength(), buffer, index);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, sender_ssrc_);
  *index += 4;
  if (rrtr_ntp_) {
    buffer[*index] = kRrtrBlockType;
    buffer[*index + 1] = 0;
    ByteWriter<uint16_t>::WriteBigEndian(buffer + *index + 2,
                                         kRrtrBodySize / 4);
    ByteWriter<uint64_t>::WriteBigEndian(buffer + *index + 4, *rrtr_ntp_);
    *index += kBlockHeaderSize + kRrtrBodySize;
  }
  if (!dlrr_.empty()) {
    buffer[*index] = kDlrrBlockType;
    buffer[*index + 1] = 0;
    // Each item is three words, so 2 items give 24 / 4 = 6.
    ByteWriter<uint16_t>::WriteBigEndian(
        buffer + *index + 2,
        static_cast<uint16_t>(dlrr_.size() * kDlrrItemSize / 4));
    *index += kBlockHeaderSize;
    for (const Dlrr& item : dlrr_) {
      ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, item.ssrc);
      ByteWriter<uint32_t>::WriteBigEndian(buffer + *index + 4, item.last_rr);
      ByteWriter<uint32_t>::WriteBigEndian(buffer + *index + 8,
                                           item.delay_since_last_rr);
      *index += kDlrrItemSize;
    }
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
