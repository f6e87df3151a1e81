#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_EXTENDED_REPORTS_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_EXTENDED_REPORTS_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "absl/types/optional.h"
#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"

namespace webrtc {
namespace rtcp {

// XR (RFC 3611) with the two blocks that give a receive-only end its round
// trip: the receiver reference time (4.4) it sends, and the DLRR (4.5) the
// sender answers with. Other block types are read past.
class ExtendedReports : public RtcpPacket {
 public:
  struct Dlrr {
    uint32_t ssrc = 0;
    // Middle 32 bits of the RRTR's NTP time, and 1/65536 s since it came.
    uint32_t last_rr = 0;
    uint32_t delay_since_last_rr = 0;
  };

  static constexpr uint8_t kPacketType = 207;
  // Bounds what a far end can make us keep from one packet.
  static constexpr size_t kMaxDlrrItems = 50;

  bool Parse(const CommonHeader& packet);

  void SetRrtr(uint64_t ntp) { rrtr_ntp_ = ntp; }
  bool AddDlrr(const Dlrr& item);
  const absl::optional<uint64_t>& rrtr_ntp() const { return rrtr_ntp_; }
  const std::vector<Dlrr>& dlrr() const { return dlrr_; }

  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  absl::optional<uint64_t> rrtr_ntp_;
  std::vector<Dlrr> dlrr_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_EXTENDED_REPORTS_H_
