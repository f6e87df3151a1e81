#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_GROUP_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_GROUP_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/scoped_refptr.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"

namespace webrtc {

// One FEC group on the receiving side, from its first FEC packet until it
// is recovered, found complete, too old, pushed out or reset.
struct RsFecGroup {
  using Packet = RSForwardErrorCorrection::Packet;

  struct MediaEntry {
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    uint16_t payload_length = 0;  // As the FEC header lists it.
    rtc::scoped_refptr<Packet> pkt;
  };
  struct FecEntry {
    uint32_t ssrc = 0;
    uint16_t seq_num = 0;
    rtc::scoped_refptr<Packet> pkt;
  };

  size_t MissingMediaCount() const;
  size_t ReceivedFecCount() const;
  // True when an FEC packet with this header belongs to the group: the same
  // FEC group base, protected SSRC and media base. A stale group whose FEC
  // numbering a new one reuses is not the new one's.
  bool Covers(uint16_t header_fec_base,
              uint32_t header_protected_ssrc,
              uint16_t header_media_base) const;

  // From the header of the group's first FEC packet.
  uint32_t timestamp_offset = 0;
  uint32_t protected_ssrc = 0;
  uint16_t media_base = 0;
  size_t media_mask_size = 2;
  uint16_t fec_base = 0;
  uint16_t fec_mask = 0;
  // Where the recovery block starts inside the group's FEC payloads.
  size_t fec_header_size = 0;
  int64_t created_ms = 0;
  // In increasing offset order and increasing FEC index order.
  std::vector<MediaEntry> media;
  std::vector<FecEntry> fec;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_GROUP_H_
