#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_SENDER_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "absl/types/optional.h"
#include "api/rtp_parameters.h"
#include "modules/include/module_fec_types.h"
#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"
#include "modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rsfec_generator.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "rtc_base/random.h"

namespace webrtc {

class Clock;

// The RS-FEC stream that protects one video SSRC: takes the media packets
// as they go out and turns the generator's FEC payloads into RTP packets of
// its own SSRC, payload type, sequence numbers and timestamps. Used by the
// one thread that packetizes the protected stream; no lock.
class RSfecSender {
 public:
  // `clock` must outlive the sender. `rtp_state` continues the numbering of
  // an earlier sender of the same SSRC.
  RSfecSender(int payload_type,
              uint32_t ssrc,
              uint32_t protected_media_ssrc,
              const std::string& mid,
              const std::vector<RtpExtension>& rtp_header_extensions,
              const absl::optional<RtpState>& rtp_state,
              Clock* clock);
  ~RSfecSender();
  RSfecSender(const RSfecSender&) = delete;
  RSfecSender& operator=(const RSfecSender&) = delete;

  uint32_t ssrc() const { return ssrc_; }
  uint32_t protected_media_ssrc() const { return protected_media_ssrc_; }

  void SetFecParameters(const FecProtectionParams& params);
  // `packet` exactly as it goes to the network; true when the generator
  // took it without error.
  bool AddRtpPacketAndGenerateFec(const RtpPacketToSend& packet);
  bool FecAvailable() const;
  std::vector<std::unique_ptr<RtpPacketToSend>> GetFecPackets();

  // Bytes an FEC packet adds beyond the media packet it protects.
  size_t MaxPacketOverhead() const;
  RtpState GetRtpState() const;

 private:
  Clock* const clock_;
  Random random_;
  int64_t last_generated_packet_log_ms_ = -1;
  const int payload_type_;
  const uint32_t ssrc_;
  const uint32_t protected_media_ssrc_;
  const std::string mid_;
  const uint32_t timestamp_offset_;
  RtpHeaderExtensionMap rtp_header_extension_map_;
  size_t header_extensions_size_ = 0;
  RSfecGenerator generator_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_SENDER_H_
