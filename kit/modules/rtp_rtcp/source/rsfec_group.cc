#include "modules/rtp_rtcp/source/rsfec_group.h"

namespace webrtc {

size_t RsFecGroup::MissingMediaCount() const {
  size_t missing = 0;
  for (const MediaEntry& entry : media)
    missing += !entry.pkt;
  return missing;
}

size_t RsFecGroup::ReceivedFecCount() const {
  size_t received = 0;
  for (const FecEntry& entry : fec)
    received += entry.pkt != nullptr;
  return received;
}

bool RsFecGroup::Covers(uint16_t header_fec_base,
                        uint32_t header_protected_ssrc,
                        uint16_t header_media_base) const {
  return fec_base == header_fec_base &&
         protected_ssrc == header_protected_ssrc &&
         media_base == header_media_base;
}

}  // namespace webrtc
