#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_HEADER_READER_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_HEADER_READER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rsforward_error_correction.h"

namespace webrtc {

// The header of one received "rsfec-01" FEC payload.
struct RsFecHeader {
  uint32_t timestamp_offset = 0;
  uint32_t protected_ssrc = 0;
  uint16_t media_base = 0;
  // 2 bytes (offsets 0..14) or, with the K bit, 6 bytes (offsets 0..45).
  size_t media_mask_size = 2;
  // Offsets from the media base of the protected packets, increasing.
  std::vector<uint8_t> media_offsets;
  // Payload length of each protected packet, in the same order.
  std::vector<uint16_t> payload_lengths;
  uint16_t fec_base = 0;
  // Bit i set: FEC index i belongs to the group.
  uint16_t fec_mask = 0;
  // Where the length list starts: 16, or 20 with the long mask.
  size_t header_size = 0;
};

class RSFecHeaderReader {
 public:
  RSFecHeaderReader(size_t max_media_packets, size_t max_fec_packets);
  virtual ~RSFecHeaderReader();
  // Parses the FEC payload in `fec_packet`. False for a payload too short
  // for its header and length list, one that protects no media packet or
  // more than `max_media_packets`, or one that lists a media payload larger
  // than a code block carries.
  virtual bool ReadFecHeader(const RSForwardErrorCorrection::Packet& fec_packet,
                             RsFecHeader* header) const;

  size_t max_media_packets() const { return max_media_packets_; }
  size_t max_fec_packets() const { return max_fec_packets_; }

 private:
  const size_t max_media_packets_;
  const size_t max_fec_packets_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_HEADER_READER_H_
