/*
 * Converts a sender report between wire bytes and fields: a fixed 24-byte sender part, then report
 * blocks handled by ReportBlock. Parse validates everything before it assigns a field, so a
 * refused packet leaves the object as it was. Create takes its size from BlockLength and refuses
 * before writing when the buffer is too small.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {

bool SenderReport::Parse(const CommonHeader& packet) {
  // The length test also protects the subtraction below, which would wrap for a payload under 24
  // bytes.
  if (packet.type() != kPacketType ||
      packet.payload_size_bytes() < kSenderBaseLength) {
    return false;
  }
  const uint8_t* payload = packet.payload();
  std::vector<ReportBlock> blocks;
  if (!ReportBlock::ParseList(payload + kSenderBaseLength,
                              packet.payload_size_bytes() - kSenderBaseLength,
                              packet.count(), &blocks)) {
    return false;
  }
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&payload[0]);
  // Widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined.
  ntp_ = (uint64_t{ByteReader<uint32_t>::ReadBigEndian(&payload[4])} << 32) |
         ByteReader<uint32_t>::ReadBigEndian(&payload[8]);
  rtp_timestamp_ = ByteReader<uint32_t>::ReadBigEndian(&payload[12]);
  sender_packet_count_ = ByteReader<uint32_t>::ReadBigEndian(&payload[16]);
  sender_octet_count_ = ByteReader<uint32_t>::ReadBigEndian(&payload[20]);
  report_blocks_ = std::move(blocks);
  return true;
}

bool SenderReport::AddReportBlock(const ReportBlock& block) {
  // The header's count field has five bits, so 31 blocks are the most it can announce.
  if (report_blocks_.size() >= kMaxNumberOfReportBlocks)
    return false;
  report_blocks_.push_back(block);
  return true;
}

size_t SenderReport::BlockLength() const {
  // With two blocks: 4 + 24 + 2 * 24 = 76 bytes.
  return CommonHeader::kHeaderSizeBytes + kSenderBaseLength +
         report_blocks_.size() * ReportBlock::kLength;
}

bool SenderReport::Create(uint8_t* buffer,
                          size_t* index,
                          size_t max_length) const {
  if (*index + BlockLength() > max_length)
    return false;
  CreateHeader(static_cast<uint8_t>(report_blocks_.size()), kPacketType,
               BlockLength(), buffer, index);
  // CreateHeader has moved *index past the header, so these offsets match those in Parse.
  uint8_t* payload = buffer + *index;
  ByteWriter<uint32_t>::WriteBigEndian(&payload[0], sender_ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[4],
                                       static_cast<uint32_t>(ntp_ >> 32));
  ByteWriter<uint32_t>::WriteBigEndian(&payload[8],
                                       static_cast<uint32_t>(ntp_));
  ByteWriter<uint32_t>::WriteBigEndian(&payload[12], rtp_timestamp_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[16], sender_packet_count_);
  ByteWriter<uint32_t>::WriteBigEndian(&payload[20], sender_octet_count_);
  *index += kSenderBaseLength;
  for (const ReportBlock& block : report_blocks_) {
    block.Create(buffer + *index);
    *index += ReportBlock::kLength;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
