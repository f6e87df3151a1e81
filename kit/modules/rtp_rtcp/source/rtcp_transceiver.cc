/*
 * Builds and sends one transport's RTCP and turns incoming RTCP into stored state and observer
 * calls. SendCompoundPacket groups report blocks by medium, builds the packets under the mutex and
 * sends them after releasing it; ReceivePacket likewise collects events under the mutex and
 * delivers them afterwards. The two directions feed each other: arrival times of remote SRs and
 * receiver reference times go out as delays in later reports, and the far end's echoes of our NTP
 * times yield round trips. Methods ending in Locked expect the caller to hold the mutex, which is
 * not recursive.
 */
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"

#include <chrono>
#include <utility>

#include "api/call/transport.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Seconds from the NTP epoch, 1900, to the Unix epoch, 1970.
constexpr uint64_t kNtpJan1970Seconds = 2208988800ull;
// Sender reports are kept per source; a far end naming endless sources
// must not grow the table without end.
constexpr size_t kMaxRemoteSenders = 256;
// A stream is a sender while it sent within two report intervals (RFC 3550
// 6.3.8); the interval is 1 s spread by up to a quarter.
constexpr int64_t kSenderTimeoutMs = 2500;
// A receiver reference time older than this is not answered.
constexpr int64_t kMaxRrtrAgeMs = 10000;

// The wall clock is read once, at construction; later NTP times advance with `clock`, so a wall
// clock adjustment cannot make them jump and spoil a round trip.
uint64_t NtpOffsetMs(Clock* clock) {
  const int64_t wall_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count();
  return kNtpJan1970Seconds * 1000 + wall_ms - clock->TimeInMilliseconds();
}

// 1500 ms gives 1 in the high word and (500 << 32) / 1000 = 0x80000000, half a second, in the low
// one.
uint64_t MsToNtp(uint64_t ms) {
  const uint64_t seconds = ms / 1000;
  const uint64_t fraction = ((ms % 1000) << 32) / 1000;
  return (seconds << 32) | fraction;
}

// Keeps the low 16 bits of the seconds and the high 16 of the fraction. The value wraps every
// 65536 s, about 18 hours, so differences must be taken in unsigned 32-bit arithmetic.
uint32_t CompactNtp(uint64_t ntp) {
  return static_cast<uint32_t>(ntp >> 16);
}

// Compact NTP units (1/65536 s) to ms.
int64_t CompactToMs(uint32_t compact) {
  // Adding 32768 rounds to the nearest ms, and the product is 64-bit because it would overflow 32
  // bits. 3277 units give 50 ms.
  return (static_cast<int64_t>(compact) * 1000 + 32768) >> 16;
}

}  // namespace

// The clock must not be null, as it is already read here.
RtcpTransceiver::RtcpTransceiver(const Config& config)
    : config_(config), ntp_offset_ms_(NtpOffsetMs(config.clock)) {}

RtcpTransceiver::~RtcpTransceiver() = default;

uint64_t RtcpTransceiver::NtpNow() const {
  return MsToNtp(ntp_offset_ms_ + config_.clock->TimeInMilliseconds());
}

void RtcpTransceiver::SetSenderInfo(uint32_t ssrc,
                                    uint32_t packets,
                                    uint32_t octets,
                                    uint32_t rtp_timestamp,
                                    int64_t send_time_ms,
                                    int clock_rate,
                                    RtcpMediaKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Creates the entry on first use. An update leaves reports_sent alone, so that count runs on
  // across calls.
  SenderInfo& info = senders_[ssrc];
  info.packets = packets;
  info.octets = octets;
  info.rtp_timestamp = rtp_timestamp;
  info.send_time_ms = send_time_ms;
  // A rate of zero or less would stop or reverse the RTP timestamp extrapolated for the SR.
  info.clock_rate = clock_rate > 0 ? clock_rate : 90000;
  info.kind = kind;
}

void RtcpTransceiver::RemoveSender(uint32_t ssrc) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The stream's report count goes with it, and later report blocks about this SSRC are ignored.
  senders_.erase(ssrc);
}

void RtcpTransceiver::SetRemoteSsrcKinds(
    const std::map<uint32_t, RtcpMediaKind>& kinds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the whole table; an SSRC left out of `kinds` falls back to video.
  remote_kinds_ = kinds;
}

RtcpMediaKind RtcpTransceiver::RemoteKindLocked(uint32_t remote_ssrc) const {
  auto it = remote_kinds_.find(remote_ssrc);
  return it == remote_kinds_.end() ? RtcpMediaKind::kVideo : it->second;
}

bool RtcpTransceiver::IsActiveLocked(const SenderInfo& info,
                                     int64_t now_ms) const {
  // A stream that sent exactly 2500 ms ago still counts; at 2501 ms it does not.
  return now_ms - info.send_time_ms <= kSenderTimeoutMs;
}

void RtcpTransceiver::SetLocalSsrcKinds(
    const std::map<uint32_t, RtcpMediaKind>& kinds) {
  std::lock_guard<std::mutex> lock(mutex_);
  local_kinds_ = kinds;
}

uint32_t RtcpTransceiver::FeedbackSsrcLocked(RtcpMediaKind kind,
                                             int64_t now_ms) const {
  // Both maps iterate in ascending SSRC order, so the first match is the lowest and the choice
  // stays stable between calls.
  for (const auto& local : local_kinds_) {
    if (local.second == kind)
      return local.first;
  }
  for (const auto& sender : senders_) {
    if (sender.second.kind == kind && IsActiveLocked(sender.second, now_ms))
      return sender.first;
  }
  return kind == RtcpMediaKind::kAudio ? config_.audio_feedback_ssrc
                                       : config_.feedback_ssrc;
}

bool RtcpTransceiver::Send(const std::vector<uint8_t>& packet) {
  // An empty packet or a missing transport counts as a failed send.
  return !packet.empty() && config_.outgoing_transport &&
         config_.outgoing_transport->SendRtcp(packet.data(), packet.size());
}

std::vector<uint8_t> RtcpTransceiver::BuildSenderReportLocked(
    uint32_t ssrc,
    SenderInfo* info,
    const std::vector<rtcp::ReportBlock>& blocks,
    bool with_dlrr,
    int64_t now_ms) {
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(ssrc);
  sr.SetNtp(NtpNow());
  // Moves the last packet's timestamp on to the present, to pair with the NTP time above: 200 ms
  // after a send at 90000 Hz adds 18000. The unsigned sum wraps as RTP timestamps do.
  sr.SetRtpTimestamp(info->rtp_timestamp +
                     static_cast<uint32_t>((now_ms - info->send_time_ms) *
                                           info->clock_rate / 1000));
  sr.SetPacketCount(info->packets);
  sr.SetOctetCount(info->octets);
  for (const rtcp::ReportBlock& block : blocks)
    sr.AddReportBlock(block);
  // Counted when the report is built, before the transport has been asked to send it.
  ++info->reports_sent;
  rtcp::ExtendedReports xr;
  xr.SetSenderSsrc(ssrc);
  if (with_dlrr) {
    for (const auto& item : DlrrItemsLocked(now_ms))
      xr.AddDlrr(item);
  }
  // Expiry may leave no items even though an answer was asked for; then no XR is attached.
  return WithCName(sr, xr.dlrr().empty() ? nullptr : &xr);
}

std::vector<rtcp::ExtendedReports::Dlrr> RtcpTransceiver::DlrrItemsLocked(
    int64_t now_ms) {
  std::vector<rtcp::ExtendedReports::Dlrr> items;
  // Entries stay after being answered, so a reference time is echoed again with a larger delay
  // until a newer one replaces it or it expires. The loop runs on past a full item list so that
  // stale entries are still removed.
  for (auto it = remote_rrtrs_.begin(); it != remote_rrtrs_.end();) {
    const int64_t age_ms = now_ms - it->second.arrival_ms;
    if (age_ms > kMaxRrtrAgeMs) {
      it = remote_rrtrs_.erase(it);  // that receiver went quiet
      continue;
    }
    if (items.size() < rtcp::ExtendedReports::kMaxDlrrItems) {
      // The delay goes out in 1/65536 s: 250 ms becomes 16384. The age limit keeps it well within
      // 32 bits.
      items.push_back({it->first, it->second.compact_ntp,
                       static_cast<uint32_t>((age_ms << 16) / 1000)});
    }
    ++it;
  }
  return items;
}

bool RtcpTransceiver::IsOurReportingSsrcLocked(uint32_t ssrc) const {
  // The receive-only SSRCs belong here because receiver reports, and the reference times in them,
  // may leave from those.
  return ssrc == config_.feedback_ssrc || ssrc == config_.audio_feedback_ssrc ||
         local_kinds_.count(ssrc) != 0 || senders_.count(ssrc) != 0;
}

std::vector<uint8_t> RtcpTransceiver::WithCName(
    const rtcp::RtcpPacket& report,
    const rtcp::RtcpPacket* extra) const {
  rtcp::Sdes sdes;
  rtcp::CompoundPacket compound;
  // The report goes first, as RFC 3550 requires a compound packet to begin with an SR or RR.
  compound.Append(&report);
  // With an empty CNAME, or one over 255 bytes that AddCName refuses, the packet goes out without
  // SDES.
  if (!config_.cname.empty() &&
      sdes.AddCName(report.sender_ssrc(), config_.cname)) {
    compound.Append(&sdes);
  }
  if (extra)
    compound.Append(extra);
  return compound.Build();
}

// Needs no lock for itself: it reads just the constant configuration and NTP offset.
std::vector<uint8_t> RtcpTransceiver::BuildReceiverReport(
    uint32_t ssrc,
    const std::vector<rtcp::ReportBlock>& blocks) const {
  rtcp::ReceiverReport rr;
  rr.SetSenderSsrc(ssrc);
  for (const rtcp::ReportBlock& block : blocks)
    rr.AddReportBlock(block);
  rtcp::ExtendedReports xr;
  xr.SetSenderSsrc(ssrc);
  // The far end echoes this time in a DLRR item, from which HandleExtendedReportsLocked computes
  // the round trip.
  xr.SetRrtr(NtpNow());
  return WithCName(rr, &xr);
}

void RtcpTransceiver::BuildReportsLocked(
    RtcpMediaKind kind,
    const std::vector<rtcp::ReportBlock>& blocks,
    int64_t now_ms,
    bool* dlrr_pending,
    std::vector<std::vector<uint8_t>>* out) {
  // Stays true until an SR is built. It gives the blocks to the first SR alone, so they are not
  // reported twice, and afterwards tells whether an RR is needed.
  bool first = true;
  for (auto& sender : senders_) {
    if (sender.second.kind != kind || !IsActiveLocked(sender.second, now_ms))
      continue;
    out->push_back(BuildSenderReportLocked(
        sender.first, &sender.second,
        first ? blocks : std::vector<rtcp::ReportBlock>(), *dlrr_pending,
        now_ms));
    *dlrr_pending = false;
    first = false;
  }
  if (first) {
    // `dlrr_pending` is left as it was, so an SR of a later medium can still carry the answers.
    out->push_back(
        BuildReceiverReport(FeedbackSsrcLocked(kind, now_ms), blocks));
  }
}

bool RtcpTransceiver::SendCompoundPacket() {
  std::vector<rtcp::ReportBlock> blocks;
  // The statistics are queried before the mutex is taken, so no call goes into that object with
  // the lock held.
  if (config_.receive_statistics) {
    blocks = config_.receive_statistics->RtcpReportBlocks(
        rtcp::ReceiverReport::kMaxNumberOfReportBlocks);
  }
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  std::vector<std::vector<uint8_t>> packets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Blocks echo the last SR of each source and how long ago it came.
    for (rtcp::ReportBlock& block : blocks) {
      auto report = remote_reports_.find(block.source_ssrc());
      // Without an SR from this source, both fields stay as the statistics supplied them.
      if (report == remote_reports_.end())
        continue;
      block.SetLastSr(report->second.last.compact_ntp);
      // 500 ms since the SR arrived becomes 32768 units of 1/65536 s.
      block.SetDelayLastSr(static_cast<uint32_t>(
          ((now_ms - report->second.last.arrival_ms) << 16) / 1000));
    }
    last_sent_blocks_.clear();
    std::map<RtcpMediaKind, std::vector<rtcp::ReportBlock>> by_kind;
    for (const rtcp::ReportBlock& block : blocks) {
      last_sent_blocks_[block.source_ssrc()] = block;
      by_kind[RemoteKindLocked(block.source_ssrc())].push_back(block);
    }
    // A medium reports once either side has a stream of it.
    for (const auto& remote : remote_kinds_)
      by_kind[remote.second];
    // Indexing alone creates an empty entry, so a medium without blocks still reports. Idle
    // senders count here too; their medium then gets an RR.
    for (const auto& sender : senders_)
      by_kind[sender.second.kind];
    for (const auto& local : local_kinds_)
      by_kind[local.second];
    // With no stream known on either side, an RR still leaves from the video feedback SSRC.
    if (by_kind.empty())
      by_kind[RtcpMediaKind::kVideo];
    // One SR answers the far end's receiver reference times.
    bool dlrr_pending = !remote_rrtrs_.empty();
    // Audio comes before video in the map, so an active audio stream's SR takes the DLRR answers.
    for (const auto& kind : by_kind) {
      BuildReportsLocked(kind.first, kind.second, now_ms, &dlrr_pending,
                         &packets);
    }
  }
  bool sent = true;
  // Send stands before the && so that one failure does not skip the remaining packets.
  for (const std::vector<uint8_t>& packet : packets)
    sent = Send(packet) && sent;
  return sent;
}

bool RtcpTransceiver::SendNack(uint32_t media_ssrc,
                               const std::vector<uint16_t>& ids) {
  // Nothing to request, so nothing is sent and the result is false.
  if (ids.empty())
    return false;
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  rtcp::Nack nack;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock covers just the SSRC choice and ends before Send, as a transport that called back
    // into this object would otherwise deadlock.
    nack.SetSenderSsrc(
        FeedbackSsrcLocked(RemoteKindLocked(media_ssrc), now_ms));
  }
  nack.SetMediaSsrc(media_ssrc);
  nack.SetPacketIds(ids);
  return Send(nack.Build());
}

bool RtcpTransceiver::SendPli(uint32_t media_ssrc) {
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  rtcp::Pli pli;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pli.SetSenderSsrc(FeedbackSsrcLocked(RemoteKindLocked(media_ssrc), now_ms));
  }
  pli.SetMediaSsrc(media_ssrc);
  return Send(pli.Build());
}

bool RtcpTransceiver::SendFir(uint32_t media_ssrc) {
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  rtcp::Fir fir;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fir.SetSenderSsrc(FeedbackSsrcLocked(RemoteKindLocked(media_ssrc), now_ms));
    // A new number marks a new request rather than a repeat. One counter serves every target; it
    // starts at 1 and wraps from 255 to 0.
    fir.AddRequestTo(media_ssrc, ++fir_sequence_number_);
  }
  return Send(fir.Build());
}

bool RtcpTransceiver::SendRemb(int64_t bitrate_bps,
                               const std::vector<uint32_t>& ssrcs) {
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  rtcp::Remb remb;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // REMB is about the far end's video.
    remb.SetSenderSsrc(FeedbackSsrcLocked(RtcpMediaKind::kVideo, now_ms));
  }
  remb.SetBitrateBps(bitrate_bps);
  // When the packet refuses the SSRC list, no REMB goes out.
  if (!remb.SetSsrcs(ssrcs))
    return false;
  return Send(remb.Build());
}

void RtcpTransceiver::HandleReportBlocksLocked(
    const std::vector<rtcp::ReportBlock>& blocks,
    std::vector<std::pair<rtcp::ReportBlock, int64_t>>* out) {
  const uint32_t now = CompactNtp(NtpNow());
  for (const rtcp::ReportBlock& block : blocks) {
    if (senders_.find(block.source_ssrc()) == senders_.end())
      continue;  // about a stream that is not ours
    // -1 goes to the observer both when the block echoes no SR and when the result is implausible;
    // the block itself is passed on either way.
    int64_t rtt_ms = -1;
    if (block.last_sr() != 0) {
      // Time since our SR left, minus the time the far end held it: 19661 - 16384 = 3277 units, or
      // 50 ms. Unsigned subtraction stays right when the compact time wraps in between.
      const uint32_t rtt = now - block.last_sr() - block.delay_since_last_sr();
      // A negative result (clock skew, a forged block) wraps to a huge one.
      if (rtt < (1u << 31)) {
        rtt_ms = CompactToMs(rtt);
        rtt_ms_[block.source_ssrc()] = rtt_ms;
      }
    }
    out->emplace_back(block, rtt_ms);
  }
}

void RtcpTransceiver::HandleExtendedReportsLocked(
    const rtcp::ExtendedReports& xr,
    int64_t now_ms,
    std::vector<int64_t>* receiver_rtts) {
  if (xr.rrtr_ntp()) {
    // A new SSRC in a full table displaces the entry with the lowest SSRC; a known one just
    // updates its own.
    if (remote_rrtrs_.size() >= kMaxRemoteSenders &&
        remote_rrtrs_.count(xr.sender_ssrc()) == 0) {
      remote_rrtrs_.erase(remote_rrtrs_.begin());
    }
    // The far end's time is kept for echoing, and our arrival time for measuring the delay. The
    // two clocks are not compared.
    remote_rrtrs_[xr.sender_ssrc()] = {CompactNtp(*xr.rrtr_ntp()), now_ms};
  }
  const uint32_t now = CompactNtp(NtpNow());
  for (const rtcp::ExtendedReports::Dlrr& item : xr.dlrr()) {
    // Zero means the far end had no reference time to echo, and items for other SSRCs concern
    // other receivers.
    if (item.last_rr == 0 || !IsOurReportingSsrcLocked(item.ssrc))
      continue;
    const uint32_t rtt = now - item.last_rr - item.delay_since_last_rr;
    if (rtt >= (1u << 31))
      continue;  // clock skew or a forged item
    receiver_rtt_.last_ms = CompactToMs(rtt);
    // The total and the count together let a caller work out the average round trip.
    receiver_rtt_.total_ms += receiver_rtt_.last_ms;
    ++receiver_rtt_.measurements;
    receiver_rtts->push_back(receiver_rtt_.last_ms);
  }
}

bool RtcpTransceiver::ReceivePacket(rtc::ArrayView<const uint8_t> packet) {
  // Read once, so all parts of one compound packet share an arrival time.
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  std::vector<std::pair<rtcp::ReportBlock, int64_t>> report_blocks;
  std::vector<rtcp::Nack> nacks;
  std::vector<std::pair<uint32_t, bool>> key_frame_requests;
  std::vector<rtcp::Remb> rembs;
  std::vector<int64_t> receiver_rtts;
  bool ok = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* pos = packet.data();
    const uint8_t* end = packet.data() + packet.size();
    while (pos < end) {
      rtcp::CommonHeader header;
      if (!header.Parse(pos, static_cast<size_t>(end - pos))) {
        // The walk ends here, since without a valid header the start of the next part is unknown.
        ++malformed_packets_;
        ok = false;
        break;
      }
      rtcp::SenderReport sr;
      rtcp::ReceiverReport rr;
      rtcp::Nack nack;
      rtcp::Pli pli;
      rtcp::Fir fir;
      rtcp::Remb remb;
      rtcp::ExtendedReports xr;
      // The chain relies on Parse refusing a header of another type, as SenderReport::Parse does,
      // so a part reaches one branch.
      if (sr.Parse(header)) {
        if (remote_reports_.size() >= kMaxRemoteSenders &&
            remote_reports_.count(sr.sender_ssrc()) == 0) {
          remote_reports_.erase(remote_reports_.begin());
        }
        RemoteSender& sender = remote_reports_[sr.sender_ssrc()];
        // The compact time and arrival recorded here become the last SR and delay fields in
        // SendCompoundPacket.
        sender.last = {CompactNtp(sr.ntp()), now_ms};
        sender.stats.ntp = sr.ntp();
        sender.stats.packets = sr.sender_packet_count();
        sender.stats.octets = sr.sender_octet_count();
        ++sender.stats.reports_received;
        HandleReportBlocksLocked(sr.report_blocks(), &report_blocks);
      } else if (rr.Parse(header)) {
        HandleReportBlocksLocked(rr.report_blocks(), &report_blocks);
      } else if (nack.Parse(header)) {
        nacks.push_back(nack);
      } else if (pli.Parse(header)) {
        key_frame_requests.emplace_back(pli.media_ssrc(), false);
      } else if (fir.Parse(header)) {
        for (const auto& request : fir.requests())
          key_frame_requests.emplace_back(request.ssrc, true);
      } else if (remb.Parse(header)) {
        rembs.push_back(remb);
      } else if (xr.Parse(header)) {
        HandleExtendedReportsLocked(xr, now_ms, &receiver_rtts);
      } else if (header.type() == rtcp::SenderReport::kPacketType ||
                 header.type() == rtcp::ReceiverReport::kPacketType) {
        ++malformed_packets_;  // a report that does not hold together
      }
      // Steps over the part whether or not a branch took it, so types not handled here, such as
      // SDES, are passed by.
      pos = header.NextPacket();
    }
  }
  RtcpFeedbackObserver* observer = config_.observer;
  // Round trips and remote sender statistics are already stored by now, so the getters work
  // without an observer.
  if (!observer)
    return ok;
  // Events arrive grouped by kind, not in packet order. With the lock released, the observer may
  // call back into this object.
  for (const auto& entry : report_blocks)
    observer->OnReportBlock(entry.first.source_ssrc(), entry.first,
                            entry.second);
  for (const rtcp::Nack& nack : nacks)
    observer->OnNack(nack.media_ssrc(), nack.packet_ids());
  for (const auto& request : key_frame_requests)
    observer->OnKeyFrameRequest(request.first, request.second);
  for (const rtcp::Remb& remb : rembs)
    observer->OnRemb(remb.bitrate_bps(), remb.ssrcs());
  for (int64_t rtt_ms : receiver_rtts)
    observer->OnReceiverRtt(rtt_ms);
  return ok;
}

std::map<uint32_t, rtcp::ReportBlock> RtcpTransceiver::last_sent_report_blocks()
    const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it while another report is being
  // built.
  return last_sent_blocks_;
}

int64_t RtcpTransceiver::rtt_ms(uint32_t ssrc) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = rtt_ms_.find(ssrc);
  return it == rtt_ms_.end() ? -1 : it->second;
}

int64_t RtcpTransceiver::receiver_rtt_ms() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return receiver_rtt_.last_ms;
}

RtcpTransceiver::ReceiverRttStats RtcpTransceiver::receiver_rtt_stats() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return receiver_rtt_;
}

bool RtcpTransceiver::GetRemoteSenderStats(uint32_t remote_ssrc,
                                           RemoteSenderStats* stats) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = remote_reports_.find(remote_ssrc);
  // On false, `stats` is left unwritten.
  if (it == remote_reports_.end())
    return false;
  *stats = it->second.stats;
  return true;
}

uint32_t RtcpTransceiver::sender_reports_sent(uint32_t ssrc) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = senders_.find(ssrc);
  // An unknown or removed stream gives 0, and one added again starts from 0.
  return it == senders_.end() ? 0 : it->second.reports_sent;
}

uint64_t RtcpTransceiver::malformed_packets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts unreadable headers, which end a packet, as well as SRs and RRs whose contents do not
  // parse, so one compound packet can add more than one.
  return malformed_packets_;
}

}  // namespace webrtc
