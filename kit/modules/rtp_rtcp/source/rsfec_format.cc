/*
 * Measures the RTP header of a packet and lays the packet out as a fixed-size block with a
 * simplified header and zero padding.
 */
#include "modules/rtp_rtcp/source/rsfec_format.h"

#include <cstring>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {

// Returns 0 when the header does not fit in length, so callers must treat 0 as failure.
size_t RsFecRtpHeaderSize(const uint8_t* packet, size_t length) {
  if (length < kRsFecRtpHeaderBytes)
    return 0;
  size_t size = kRsFecRtpHeaderBytes + 4 * (packet[0] & kRtpCsrcCountMask);
  if (packet[0] & kRtpExtensionBit) {
    if (size + 4 > length)
      return 0;
    // The extension's length field counts 32-bit words after its own 4 bytes: a value of 3 adds 16
    // bytes.
    size += 4 + 4 * ByteReader<uint16_t>::ReadBigEndian(packet + size + 2);
  }
  return size <= length ? size : 0;
}

void RsFecBuildMediaBlock(const uint8_t* packet,
                          size_t header_length,
                          size_t payload_length,
                          uint32_t timestamp_offset,
                          uint32_t ssrc,
                          uint8_t* block) {
  block[0] = packet[0];
  // Only the marker bit stays; payload type and sequence number become zero.
  block[1] = packet[1] & kRtpMarkerBit;
  block[2] = 0;
  block[3] = 0;
  ByteWriter<uint32_t>::WriteBigEndian(
      block + 4,
      ByteReader<uint32_t>::ReadBigEndian(packet + 4) + timestamp_offset);
  ByteWriter<uint32_t>::WriteBigEndian(block + 8, ssrc);
  if (payload_length > kRsFecMaxPayloadBytes)
    payload_length = kRsFecMaxPayloadBytes;
  std::memcpy(block + kRsFecRtpHeaderBytes, packet + header_length,
              payload_length);
  // The block must hold kRsFecRtpHeaderBytes + kRsFecMaxPayloadBytes, since the tail is cleared up
  // to that size whatever the payload length.
  std::memset(block + kRsFecRtpHeaderBytes + payload_length, 0,
              kRsFecMaxPayloadBytes - payload_length);
}

}  // namespace webrtc
