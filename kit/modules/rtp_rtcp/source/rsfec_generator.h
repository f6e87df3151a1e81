#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATOR_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>

#include "modules/include/module_fec_types.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"

namespace webrtc {

// Collects the media packets of consecutive frames of one stream into an
// RS-FEC group and has the coder encode the group once it is worth it: at
// the end of a frame, when enough frames or enough packets are in. Used by
// the one thread that packetizes the stream; no lock.
class RSfecGenerator {
 public:
  static constexpr size_t kMinMediaPackets = 4;

  explicit RSfecGenerator(std::unique_ptr<RSForwardErrorCorrection> fec);
  ~RSfecGenerator();
  RSfecGenerator(const RSfecGenerator&) = delete;
  RSfecGenerator& operator=(const RSfecGenerator&) = delete;

  // Takes effect when the next group starts.
  void SetFecParameters(const FecProtectionParams& params);

  // One media packet as it goes out (header, payload and padding bytes as
  // sent; the padding is not copied, the header bits are). 0, or the
  // coder's -1 when it refused the group.
  int AddRtpPacketAndGenerateFec(const uint8_t* packet,
                                 size_t payload_length,
                                 size_t rtp_header_length);

  bool FecAvailable() const { return !generated_fec_packets_.empty(); }
  // The coder's buffers; valid until the next call that adds a packet.
  const std::list<RSForwardErrorCorrection::GenerateFecPacket*>&
  generated_fec_packets() const {
    return generated_fec_packets_;
  }
  void ResetState();

  // FEC packets per 256 media packets of the current group.
  int Overhead() const;
  bool MinimumMediaPacketsReached() const;
  const RSForwardErrorCorrection& fec() const { return *fec_; }

 private:
  const std::unique_ptr<RSForwardErrorCorrection> fec_;
  RSForwardErrorCorrection::PacketList media_packets_;
  size_t last_media_packet_rtp_header_length_ = 0;
  std::list<RSForwardErrorCorrection::GenerateFecPacket*>
      generated_fec_packets_;
  int num_protected_frames_ = 0;
  FecProtectionParams params_;
  FecProtectionParams new_params_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATOR_H_
