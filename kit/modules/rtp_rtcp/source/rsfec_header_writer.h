#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_HEADER_WRITER_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_HEADER_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rsforward_error_correction.h"

namespace webrtc {

class RSFecHeaderWriter {
 public:
  RSFecHeaderWriter(size_t max_media_packets, size_t max_fec_packets);
  virtual ~RSFecHeaderWriter();
  // Writes the FEC header of a group into `fec_packet`. False, with a log
  // line, when the group spans more than 46 sequence numbers or its
  // packets are not in increasing sequence order.
  virtual bool FinalizeFecHeader(
      const std::vector<const RSForwardErrorCorrection::Packet*>& media_packets,
      size_t num_fec_packets,
      uint16_t fec_base,
      RSForwardErrorCorrection::Packet* fec_packet) const;

  // The header size the group needs: 20 when the long mask is needed
  // (more than 15 packets, or one at offset 15 or more), else 16.
  static size_t HeaderSize(
      const std::vector<const RSForwardErrorCorrection::Packet*>&
          media_packets);

  size_t max_media_packets() const { return max_media_packets_; }
  size_t max_fec_packets() const { return max_fec_packets_; }

 private:
  const size_t max_media_packets_;
  const size_t max_fec_packets_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_HEADER_WRITER_H_
