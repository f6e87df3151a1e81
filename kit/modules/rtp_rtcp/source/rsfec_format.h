#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_FORMAT_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Limits of the "rsfec-01" payload and of the coder that speaks it.
constexpr size_t kRsFecMaxMediaPacketsPerGroup = 20;
constexpr size_t kRsFecFecBuffers = 10;
constexpr size_t kRsFecMaxAddressableMedia = 46;
constexpr size_t kRsFecMaxAddressableFec = 15;
constexpr size_t kRsFecBlockBytes = 1408;
constexpr size_t kRsFecPacketBufferBytes = 1500;
constexpr size_t kRsFecRtpHeaderBytes = 12;
// A block carries the 12-byte pseudo-header and then the payload.
constexpr size_t kRsFecMaxPayloadBytes =
    kRsFecBlockBytes - kRsFecRtpHeaderBytes;
constexpr size_t kRsFecShortHeaderBytes = 16;
constexpr size_t kRsFecLongHeaderBytes = 20;
// Offsets 0..14 fit the short mask; the long mask adds 15..45.
constexpr size_t kRsFecShortMaskOffsets = 15;

// Byte 0 of an RTP header.
constexpr uint8_t kRtpPaddingBit = 0x20;
constexpr uint8_t kRtpExtensionBit = 0x10;
constexpr uint8_t kRtpCsrcCountMask = 0x0f;
constexpr uint8_t kRtpMarkerBit = 0x80;
constexpr uint8_t kRtpPayloadTypeMask = 0x7f;

// The size of the RTP header at the front of `packet` (fixed part, CSRCs and
// header extension), or 0 when the header does not fit in `length` bytes.
size_t RsFecRtpHeaderSize(const uint8_t* packet, size_t length);

// Writes the 1408-byte code block of one media packet: the pseudo-header
// (byte 0 as sent, marker bit, zero sequence number, timestamp plus
// `timestamp_offset`, `ssrc`), then `payload_length` payload bytes, then
// zeros.
void RsFecBuildMediaBlock(const uint8_t* packet,
                          size_t header_length,
                          size_t payload_length,
                          uint32_t timestamp_offset,
                          uint32_t ssrc,
                          uint8_t* block);

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_FORMAT_H_
