#ifndef CALL_RSFEC_RECEIVE_STREAM_H_
#define CALL_RSFEC_RECEIVE_STREAM_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "api/rtp_parameters.h"
#include "call/rtp_packet_sink_interface.h"

namespace webrtc {

// The receiving end of one RS-FEC stream: sees the packets of its FEC SSRC
// and of the media SSRC it protects, and hands back the media packets it
// rebuilds.
class RSfecReceiveStream : public RtpPacketSinkInterface {
 public:
  struct Stats {
    int64_t fec_packets_received = 0;
    int64_t packets_recovered = 0;
  };

  struct Config {
    Config();
    Config(const Config&);
    ~Config();

    std::string ToString() const;
    // A stream can only be built from a complete configuration.
    bool IsCompleteAndEnabled() const;

    // -1: not negotiated.
    int payload_type = -1;
    // The FEC SSRC to receive.
    uint32_t remote_ssrc = 0;
    // Exactly one media SSRC can be protected.
    std::vector<uint32_t> protected_media_ssrcs;
    uint32_t local_ssrc = 0;
    bool transport_cc = false;
    std::vector<RtpExtension> rtp_header_extensions;
  };

  ~RSfecReceiveStream() override = default;
  void OnRtpPacket(const RtpPacketReceived& packet) override = 0;
  virtual Stats GetStats() const = 0;
  virtual const Config& GetConfig() const = 0;
};

}  // namespace webrtc

#endif  // CALL_RSFEC_RECEIVE_STREAM_H_
