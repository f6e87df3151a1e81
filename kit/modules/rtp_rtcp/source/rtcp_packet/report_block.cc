/*
 * Converts report blocks between their 24-byte big-endian wire form and fields. ParseList checks
 * the size of the whole run once and hands each slice to Parse, while Create writes the same
 * offsets back.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/report_block.h"

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {
namespace rtcp {

bool ReportBlock::Parse(const uint8_t* buffer, size_t length) {
  if (length < kLength)
    return false;
  source_ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[0]);
  fraction_lost_ = buffer[4];
  // Three bytes read as a signed number, so FF FF FE gives -2; duplicates can push the loss count
  // below zero.
  cumulative_lost_ = ByteReader<int32_t, 3>::ReadBigEndian(&buffer[5]);
  extended_high_seq_num_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[8]);
  jitter_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[12]);
  last_sr_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[16]);
  delay_since_last_sr_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[20]);
  return true;
}

bool ReportBlock::ParseList(const uint8_t* data,
                            size_t size,
                            size_t count,
                            std::vector<ReportBlock>* blocks) {
  // Checked before the resize, so a short buffer leaves `blocks` untouched and the Parse results
  // below need no check.
  if (size < count * kLength)
    return false;
  blocks->resize(count);
  for (size_t i = 0; i < count; ++i)
    (*blocks)[i].Parse(data + i * kLength, kLength);
  return true;
}

// The caller must provide kLength writable bytes; no size is passed to check.
void ReportBlock::Create(uint8_t* buffer) const {
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[0], source_ssrc_);
  buffer[4] = fraction_lost_;
  ByteWriter<int32_t, 3>::WriteBigEndian(&buffer[5], cumulative_lost_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[8], extended_high_seq_num_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[12], jitter_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[16], last_sr_);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[20], delay_since_last_sr_);
}

bool ReportBlock::SetCumulativeLost(int32_t cumulative_lost) {
  // Refused rather than clamped; the earlier value stays.
  if (cumulative_lost > 0x7FFFFF || cumulative_lost < -0x800000)
    return false;
  cumulative_lost_ = cumulative_lost;
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
