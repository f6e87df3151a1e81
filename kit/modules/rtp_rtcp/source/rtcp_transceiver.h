#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_TRANSCEIVER_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_TRANSCEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "api/array_view.h"
#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "modules/rtp_rtcp/source/rtcp_packet/report_block.h"

namespace webrtc {

class Clock;
class ReceiveStatistics;
class Transport;

// The medium of an SSRC: each medium's reports and feedback leave from an
// SSRC of that medium, as far ends that file RTCP by its sender expect.
enum class RtcpMediaKind { kAudio, kVideo };

// What the far end's RTCP says about our streams.
class RtcpFeedbackObserver {
 public:
  virtual ~RtcpFeedbackObserver() = default;
  virtual void OnNack(uint32_t media_ssrc,
                      const std::vector<uint16_t>& sequence_numbers) {}
  // PLI (fir false) or FIR (fir true).
  virtual void OnKeyFrameRequest(uint32_t media_ssrc, bool fir) {}
  // rtt_ms is -1 when the block echoes no sender report of ours.
  virtual void OnReportBlock(uint32_t media_ssrc,
                             const rtcp::ReportBlock& block,
                             int64_t rtt_ms) {}
  virtual void OnRemb(int64_t bitrate_bps, const std::vector<uint32_t>& ssrcs) {
  }
  // A round trip measured from our receiver reference times (RFC 3611 XR
  // DLRR): what a side that sends no media has instead of report blocks.
  virtual void OnReceiverRtt(int64_t rtt_ms) {}
};

// The RTCP of one transport: compound reports, feedback messages on request,
// and the far end's RTCP read back into observer calls and round-trip times
// (RFC 3550 6.4). Every stream of ours that sent lately reports in an SR of
// its own (RFC 8108 5); a medium with no such stream reports in an RR from
// its receive-only SSRC. The report blocks and the feedback (NACK, PLI, FIR,
// REMB) about a remote stream leave from an SSRC of the same medium: the
// lowest announced one, else the lowest sending one, else the receive-only
// one. The owner calls
// SendCompoundPacket about once a second. Thread-safe; observer calls and
// sends are made without the lock held.
class RtcpTransceiver {
 public:
  struct Config {
    Clock* clock = nullptr;
    Transport* outgoing_transport = nullptr;
    // Report blocks come from here; may be null.
    ReceiveStatistics* receive_statistics = nullptr;
    RtcpFeedbackObserver* observer = nullptr;
    // Sender SSRCs of each medium's reports and feedback while no stream of
    // ours of that medium sends.
    uint32_t feedback_ssrc = 1;  // video, and SSRCs of unknown medium
    uint32_t audio_feedback_ssrc = 2;
    std::string cname;
  };

  // The far end's last sender report about one of its streams.
  struct RemoteSenderStats {
    uint64_t ntp = 0;  // its send time, 64-bit NTP
    uint32_t packets = 0;
    uint32_t octets = 0;
    uint64_t reports_received = 0;
  };
  // The round trips measured from our receiver reference times.
  struct ReceiverRttStats {
    int64_t last_ms = -1;  // -1: none yet
    int64_t total_ms = 0;
    uint64_t measurements = 0;
  };

  explicit RtcpTransceiver(const Config& config);
  ~RtcpTransceiver();
  RtcpTransceiver(const RtcpTransceiver&) = delete;
  RtcpTransceiver& operator=(const RtcpTransceiver&) = delete;

  // Counts of a stream we send, for its SR; the RTP timestamp is the one
  // of the packet last sent, at `send_time_ms`. A stream that has sent
  // nothing for a while no longer reports.
  void SetSenderInfo(uint32_t ssrc,
                     uint32_t packets,
                     uint32_t octets,
                     uint32_t rtp_timestamp,
                     int64_t send_time_ms,
                     int clock_rate,
                     RtcpMediaKind kind = RtcpMediaKind::kVideo);
  void RemoveSender(uint32_t ssrc);
  // The media of the far end's SSRCs (from its description); the others
  // count as video.
  void SetRemoteSsrcKinds(const std::map<uint32_t, RtcpMediaKind>& kinds);
  // Our media SSRCs that our description announces: feedback leaves from
  // one of its medium even before (or while not) sending, as a far end that
  // files RTCP by its sender knows only announced SSRCs.
  void SetLocalSsrcKinds(const std::map<uint32_t, RtcpMediaKind>& kinds);

  // A compound packet from the far end (decrypted). False when it does not
  // parse; the parts before the broken one have taken effect.
  bool ReceivePacket(rtc::ArrayView<const uint8_t> packet);

  bool SendCompoundPacket();
  bool SendNack(uint32_t media_ssrc, const std::vector<uint16_t>& ids);
  bool SendPli(uint32_t media_ssrc);
  bool SendFir(uint32_t media_ssrc);
  bool SendRemb(int64_t bitrate_bps, const std::vector<uint32_t>& ssrcs);

  // The blocks of the last compound packet sent, by source.
  std::map<uint32_t, rtcp::ReportBlock> last_sent_report_blocks() const;
  // The last round-trip time measured on a stream of ours; -1 when none.
  int64_t rtt_ms(uint32_t ssrc) const;
  // The last one measured from our receiver reports; -1 when none.
  int64_t receiver_rtt_ms() const;
  ReceiverRttStats receiver_rtt_stats() const;
  // False when no sender report about `remote_ssrc` came.
  bool GetRemoteSenderStats(uint32_t remote_ssrc,
                            RemoteSenderStats* stats) const;
  // Sender reports sent for a stream of ours.
  uint32_t sender_reports_sent(uint32_t ssrc) const;
  uint64_t malformed_packets() const;

 private:
  struct SenderInfo {
    uint32_t packets = 0;
    uint32_t octets = 0;
    uint32_t rtp_timestamp = 0;
    int64_t send_time_ms = 0;
    int clock_rate = 90000;
    RtcpMediaKind kind = RtcpMediaKind::kVideo;
    uint32_t reports_sent = 0;
  };
  struct RemoteSenderReport {
    uint32_t compact_ntp = 0;  // middle 32 bits of its NTP time
    int64_t arrival_ms = 0;
  };
  struct RemoteSender {
    RemoteSenderReport last;
    RemoteSenderStats stats;
  };

  uint64_t NtpNow() const;
  RtcpMediaKind RemoteKindLocked(uint32_t remote_ssrc) const;
  bool IsActiveLocked(const SenderInfo& info, int64_t now_ms) const;
  // Where feedback about a remote stream of `kind` comes from.
  uint32_t FeedbackSsrcLocked(RtcpMediaKind kind, int64_t now_ms) const;
  // The compound packets of one medium: an SR for each of our streams that
  // sends, the first with the blocks; else an RR from the receive-only SSRC.
  void BuildReportsLocked(RtcpMediaKind kind,
                          const std::vector<rtcp::ReportBlock>& blocks,
                          int64_t now_ms,
                          bool* dlrr_pending,
                          std::vector<std::vector<uint8_t>>* out);
  // With the DLRR answers when `with_dlrr`.
  std::vector<uint8_t> BuildSenderReportLocked(
      uint32_t ssrc,
      SenderInfo* info,
      const std::vector<rtcp::ReportBlock>& blocks,
      bool with_dlrr,
      int64_t now_ms);
  // With a receiver reference time (RFC 3611 4.4), for the round trip.
  std::vector<uint8_t> BuildReceiverReport(
      uint32_t ssrc,
      const std::vector<rtcp::ReportBlock>& blocks) const;
  // A compound packet of `report`, the SDES CNAME of its sender and, when
  // given, `extra` (an XR).
  std::vector<uint8_t> WithCName(const rtcp::RtcpPacket& report,
                                 const rtcp::RtcpPacket* extra = nullptr) const;
  // The DLRR items answering the far end's receiver reference times.
  std::vector<rtcp::ExtendedReports::Dlrr> DlrrItemsLocked(int64_t now_ms);
  bool IsOurReportingSsrcLocked(uint32_t ssrc) const;
  bool Send(const std::vector<uint8_t>& packet);
  void HandleExtendedReportsLocked(const rtcp::ExtendedReports& xr,
                                   int64_t now_ms,
                                   std::vector<int64_t>* receiver_rtts);
  void HandleReportBlocksLocked(
      const std::vector<rtcp::ReportBlock>& blocks,
      std::vector<std::pair<rtcp::ReportBlock, int64_t>>* out);

  const Config config_;
  // NTP time at the clock's zero, so NTP and the clock share one base.
  const uint64_t ntp_offset_ms_;

  mutable std::mutex mutex_;
  std::map<uint32_t, SenderInfo> senders_;
  std::map<uint32_t, RtcpMediaKind> remote_kinds_;
  std::map<uint32_t, RtcpMediaKind> local_kinds_;
  std::map<uint32_t, RemoteSender> remote_reports_;
  // The far end's receiver reference times, by its SSRC.
  std::map<uint32_t, RemoteSenderReport> remote_rrtrs_;
  ReceiverRttStats receiver_rtt_;
  std::map<uint32_t, int64_t> rtt_ms_;
  std::map<uint32_t, rtcp::ReportBlock> last_sent_blocks_;
  uint8_t fir_sequence_number_ = 0;
  uint64_t malformed_packets_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_TRANSCEIVER_H_
