#include "modules/rtp_rtcp/source/rsfec_header_reader.h"

#include <algorithm>

#include "modules/rtp_rtcp/source/byte_io.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

// Shorter payloads cannot hold even the short header.
constexpr size_t kMinFecPayloadBytes = 19;

}  // namespace

RSFecHeaderReader::RSFecHeaderReader(size_t max_media_packets,
                                     size_t max_fec_packets)
    : max_media_packets_(max_media_packets),
      max_fec_packets_(max_fec_packets) {}

RSFecHeaderReader::~RSFecHeaderReader() = default;

bool RSFecHeaderReader::ReadFecHeader(
    const RSForwardErrorCorrection::Packet& fec_packet,
    RsFecHeader* header) const {
  const size_t length = std::min(fec_packet.length, kRsFecPacketBufferBytes);
  const uint8_t* data = fec_packet.data;
  if (length < kMinFecPayloadBytes) {
    RTC_LOG(LS_WARNING) << "Discarding truncated RSFEC packet.";
    return false;
  }
  const uint16_t short_mask = ByteReader<uint16_t>::ReadBigEndian(data + 10);
  const bool long_mask = (short_mask & 0x8000) != 0;
  const size_t header_size =
      long_mask ? kRsFecLongHeaderBytes : kRsFecShortHeaderBytes;
  if (length < header_size) {
    RTC_LOG(LS_WARNING) << "Discarding truncated RSFEC packet.";
    return false;
  }

  header->timestamp_offset = ByteReader<uint32_t>::ReadBigEndian(data);
  header->protected_ssrc = ByteReader<uint32_t>::ReadBigEndian(data + 4);
  header->media_base = ByteReader<uint16_t>::ReadBigEndian(data + 8);
  header->media_mask_size = long_mask ? 6 : 2;
  header->header_size = header_size;
  header->media_offsets.clear();
  for (size_t offset = 0; offset < kRsFecShortMaskOffsets; ++offset) {
    if (short_mask & (0x4000 >> offset))
      header->media_offsets.push_back(static_cast<uint8_t>(offset));
  }
  if (long_mask) {
    const uint32_t mask = ByteReader<uint32_t>::ReadBigEndian(data + 12);
    for (size_t offset = kRsFecShortMaskOffsets;
         offset < kRsFecMaxAddressableMedia; ++offset) {
      if (mask & (0x40000000u >> (offset - kRsFecShortMaskOffsets)))
        header->media_offsets.push_back(static_cast<uint8_t>(offset));
    }
  }
  header->fec_base =
      ByteReader<uint16_t>::ReadBigEndian(data + header_size - 4);
  header->fec_mask = 0;
  const uint16_t fec_mask =
      ByteReader<uint16_t>::ReadBigEndian(data + header_size - 2);
  for (size_t index = 0; index < kRsFecMaxAddressableFec; ++index) {
    if (fec_mask & (0x4000 >> index))
      header->fec_mask |= 1 << index;
  }

  const size_t media_count = header->media_offsets.size();
  if (media_count == 0 || media_count > max_media_packets_) {
    RTC_LOG(LS_WARNING) << "Discarding RSFEC packet protecting " << media_count
                        << " media packets, limit " << max_media_packets_
                        << ".";
    return false;
  }
  if (length < header_size + 2 * media_count) {
    RTC_LOG(LS_WARNING) << "Discarding truncated RSFEC packet.";
    return false;
  }
  header->payload_lengths.resize(media_count);
  for (size_t i = 0; i < media_count; ++i) {
    const uint16_t payload_length =
        ByteReader<uint16_t>::ReadBigEndian(data + header_size + 2 * i);
    // A longer payload cannot have been coded: the block holds 12 header
    // bytes and at most this many payload bytes.
    if (payload_length > kRsFecMaxPayloadBytes) {
      RTC_LOG(LS_WARNING) << "Discarding RSFEC packet listing a "
                          << payload_length << "-byte media payload, limit "
                          << kRsFecMaxPayloadBytes << ".";
      return false;
    }
    header->payload_lengths[i] = payload_length;
  }
  return true;
}

}  // namespace webrtc
