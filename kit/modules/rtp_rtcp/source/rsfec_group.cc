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

}  // namespace webrtc
