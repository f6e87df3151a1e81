/*
 * Reads and writes receiver reports: the sender SSRC followed by report blocks of fixed length,
 * with their number in the header count. Reading and writing the fields of a block is left to
 * ReportBlock.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {

bool ReceiverReport::Parse(const CommonHeader& packet) {
  if (packet.type() != kPacketType || packet.payload_size_bytes() < 4)
    return false;
  std::vector<ReportBlock> blocks;
  // The list starts after the 4-byte sender SSRC. Parsing into a local vector keeps the current
  // report intact if the list is rejected.
  if (!ReportBlock::ParseList(packet.payload() + 4,
                              packet.payload_size_bytes() - 4, packet.count(),
                              &blocks)) {
    return false;
  }
  sender_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(packet.payload());
  report_blocks_ = std::move(blocks);
  return true;
}

bool ReceiverReport::AddReportBlock(const ReportBlock& block) {
  // A full report refuses the block, since the header's 5-bit count could not express a 32nd.
  if (report_blocks_.size() >= kMaxNumberOfReportBlocks)
    return false;
  report_blocks_.push_back(block);
  return true;
}

size_t ReceiverReport::BlockLength() const {
  return CommonHeader::kHeaderSizeBytes + 4 +
         report_blocks_.size() * ReportBlock::kLength;
}

bool ReceiverReport::Create(uint8_t* buffer,
                            size_t* index,
                            size_t max_length) const {
  if (*index + BlockLength() > max_length)
    return false;
  CreateHeader(static_cast<uint8_t>(report_blocks_.size()), kPacketType,
               BlockLength(), buffer, index);
  ByteWriter<uint32_t>::WriteBigEndian(buffer + *index, sender_ssrc_);
  *index += 4;
  // Block Create gets no size limit, so the length check above has to cover the whole list.
  for (const ReportBlock& block : report_blocks_) {
    block.Create(buffer + *index);
    *index += ReportBlock::kLength;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
