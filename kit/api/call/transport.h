#ifndef API_CALL_TRANSPORT_H_
#define API_CALL_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// What the sender knows about a packet beyond its bytes.
struct PacketOptions {
  // The transport-wide sequence number, -1 when not set.
  int packet_id = -1;
  bool included_in_feedback = false;
  bool included_in_allocation = false;
};

// Where RTP and RTCP modules hand their outgoing packets (in the clear; the
// transport protects them). Thread-safe.
class Transport {
 public:
  virtual bool SendRtp(const uint8_t* packet,
                       size_t length,
                       const PacketOptions& options) = 0;
  virtual bool SendRtcp(const uint8_t* packet, size_t length) = 0;

 protected:
  virtual ~Transport() = default;
};

}  // namespace webrtc

#endif  // API_CALL_TRANSPORT_H_
