#include "modules/rtp_rtcp/source/rsfec_header_writer.h"

#include "modules/rtp_rtcp/source/byte_io.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

uint16_t SeqNum(const RSForwardErrorCorrection::Packet* packet) {
  return ByteReader<uint16_t>::ReadBigEndian(packet->data + 2);
}

uint16_t Offset(const RSForwardErrorCorrection::Packet* packet, uint16_t base) {
  return static_cast<uint16_t>(SeqNum(packet) - base);
}

}  // namespace

RSFecHeaderWriter::RSFecHeaderWriter(size_t max_media_packets,
                                     size_t max_fec_packets)
    : max_media_packets_(max_media_packets),
      max_fec_packets_(max_fec_packets) {}

RSFecHeaderWriter::~RSFecHeaderWriter() = default;

size_t RSFecHeaderWriter::HeaderSize(
    const std::vector<const RSForwardErrorCorrection::Packet*>& media_packets) {
  if (media_packets.empty())
    return kRsFecShortHeaderBytes;
  const uint16_t base = SeqNum(media_packets.front());
  const bool long_mask =
      media_packets.size() > kRsFecShortMaskOffsets ||
      Offset(media_packets.back(), base) >= kRsFecShortMaskOffsets;
  return long_mask ? kRsFecLongHeaderBytes : kRsFecShortHeaderBytes;
}

bool RSFecHeaderWriter::FinalizeFecHeader(
    const std::vector<const RSForwardErrorCorrection::Packet*>& media_packets,
    size_t num_fec_packets,
    uint16_t fec_base,
    RSForwardErrorCorrection::Packet* fec_packet) const {
  if (media_packets.empty() || num_fec_packets > kRsFecMaxAddressableFec)
    return false;
  const uint16_t first = SeqNum(media_packets.front());
  const uint16_t last = SeqNum(media_packets.back());
  // Counted without wrapping, so that last = first - 1 is a span of 65536.
  const size_t span = static_cast<uint16_t>(last - first) + size_t{1};
  if (span > kRsFecMaxAddressableMedia) {
    RTC_LOG(LS_ERROR) << "FinalizeFecHeader meet big gap media seq " << first
                      << "-" << last << ",limit " << kRsFecMaxAddressableMedia;
    return false;
  }
  // The length list and the code columns follow the mask order, so the
  // packets must come in increasing sequence order.
  int previous = -1;
  for (const RSForwardErrorCorrection::Packet* packet : media_packets) {
    const int offset = Offset(packet, first);
    if (offset <= previous) {
      RTC_LOG(LS_ERROR) << "FinalizeFecHeader media seq " << SeqNum(packet)
                        << " out of order after base " << first;
      return false;
    }
    previous = offset;
  }

  uint8_t* data = fec_packet->data;
  ByteWriter<uint32_t>::WriteBigEndian(data, 0);
  ByteWriter<uint32_t>::WriteBigEndian(
      data + 4,
      ByteReader<uint32_t>::ReadBigEndian(media_packets.front()->data + 8));
  ByteWriter<uint16_t>::WriteBigEndian(data + 8, first);

  uint16_t short_mask = 0;
  uint32_t long_mask = 0;
  for (const RSForwardErrorCorrection::Packet* packet : media_packets) {
    const uint16_t offset = Offset(packet, first);
    if (offset < kRsFecShortMaskOffsets)
      short_mask |= 0x4000 >> offset;
    else
      long_mask |= 0x40000000u >> (offset - kRsFecShortMaskOffsets);
  }
  const size_t header_size = HeaderSize(media_packets);
  const bool use_long_mask = header_size == kRsFecLongHeaderBytes;
  ByteWriter<uint16_t>::WriteBigEndian(
      data + 10, (use_long_mask ? 0x8000 : 0) | short_mask);
  if (use_long_mask)
    ByteWriter<uint32_t>::WriteBigEndian(data + 12, long_mask & 0x7fffffff);

  uint16_t fec_mask = 0;
  for (size_t i = 0; i < num_fec_packets; ++i)
    fec_mask |= 0x4000 >> i;
  ByteWriter<uint16_t>::WriteBigEndian(data + header_size - 4, fec_base);
  ByteWriter<uint16_t>::WriteBigEndian(data + header_size - 2, fec_mask);
  return true;
}

}  // namespace webrtc
