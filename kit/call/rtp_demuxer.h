#ifndef CALL_RTP_DEMUXER_H_
#define CALL_RTP_DEMUXER_H_

#include <stdint.h>

#include <map>
#include <mutex>

#include "call/rtp_packet_sink_interface.h"

namespace webrtc {

class RtpPacketReceived;

// Splits the packets of one BUNDLE transport among the streams: by SSRC,
// and for an SSRC no stream has claimed, by payload type; the SSRC is then
// bound to that sink so later packets take the fast path. Thread-safe; a
// sink is not called after RemoveSink returns.
class RtpDemuxer {
 public:
  RtpDemuxer();
  ~RtpDemuxer();
  RtpDemuxer(const RtpDemuxer&) = delete;
  RtpDemuxer& operator=(const RtpDemuxer&) = delete;

  // False when the SSRC is already taken by another sink.
  bool AddSink(uint32_t ssrc, RtpPacketSinkInterface* sink);
  bool AddSinkForPayloadType(uint8_t payload_type,
                             RtpPacketSinkInterface* sink);
  // Removes every binding of the sink; true when it had one.
  bool RemoveSink(const RtpPacketSinkInterface* sink);

  // False when no sink takes the packet (it is dropped and counted).
  bool OnRtpPacket(const RtpPacketReceived& packet);
  uint64_t unrouted_packets() const;

 private:
  RtpPacketSinkInterface* FindSinkLocked(const RtpPacketReceived& packet);

  // Held while a sink runs, so that RemoveSink waits for the delivery.
  mutable std::recursive_mutex mutex_;
  std::map<uint32_t, RtpPacketSinkInterface*> sinks_by_ssrc_;
  std::map<uint8_t, RtpPacketSinkInterface*> sinks_by_payload_type_;
  uint64_t unrouted_packets_ = 0;
};

}  // namespace webrtc

#endif  // CALL_RTP_DEMUXER_H_
