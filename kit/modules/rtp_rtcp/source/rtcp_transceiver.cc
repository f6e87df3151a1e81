#include "modules/rtp_rtcp/source/rtcp_transceiver.h"

#include <chrono>
#include <utility>

#include "api/call/transport.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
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

constexpr uint64_t kNtpJan1970Seconds = 2208988800ull;
// Sender reports are kept per source; a far end naming endless sources
// must not grow the table without end.
constexpr size_t kMaxRemoteSenders = 256;

uint64_t NtpOffsetMs(Clock* clock) {
  const int64_t wall_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count();
  return kNtpJan1970Seconds * 1000 + wall_ms - clock->TimeInMilliseconds();
}

uint64_t MsToNtp(uint64_t ms) {
  const uint64_t seconds = ms / 1000;
  const uint64_t fraction = ((ms % 1000) << 32) / 1000;
  return (seconds << 32) | fraction;
}

uint32_t CompactNtp(uint64_t ntp) {
  return static_cast<uint32_t>(ntp >> 16);
}

// Compact NTP units (1/65536 s) to ms.
int64_t CompactToMs(uint32_t compact) {
  return (static_cast<int64_t>(compact) * 1000 + 32768) >> 16;
}

}  // namespace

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
                                    int clock_rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  senders_[ssrc] = {packets, octets, rtp_timestamp, send_time_ms,
                    clock_rate > 0 ? clock_rate : 90000};
}

void RtcpTransceiver::RemoveSender(uint32_t ssrc) {
  std::lock_guard<std::mutex> lock(mutex_);
  senders_.erase(ssrc);
}

uint32_t RtcpTransceiver::SenderSsrcLocked() const {
  return senders_.empty() ? config_.feedback_ssrc : senders_.begin()->first;
}

bool RtcpTransceiver::Send(const std::vector<uint8_t>& packet) {
  return !packet.empty() && config_.outgoing_transport &&
         config_.outgoing_transport->SendRtcp(packet.data(), packet.size());
}

bool RtcpTransceiver::SendCompoundPacket() {
  std::vector<rtcp::ReportBlock> blocks;
  if (config_.receive_statistics) {
    blocks = config_.receive_statistics->RtcpReportBlocks(
        rtcp::ReceiverReport::kMaxNumberOfReportBlocks);
  }
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  rtcp::SenderReport sr;
  rtcp::ReceiverReport rr;
  rtcp::Sdes sdes;
  rtcp::CompoundPacket compound;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Blocks echo the last SR of each source and how long ago it came.
    for (rtcp::ReportBlock& block : blocks) {
      auto report = remote_reports_.find(block.source_ssrc());
      if (report == remote_reports_.end())
        continue;
      block.SetLastSr(report->second.compact_ntp);
      block.SetDelayLastSr(static_cast<uint32_t>(
          ((now_ms - report->second.arrival_ms) << 16) / 1000));
    }
    last_sent_blocks_.clear();
    for (const rtcp::ReportBlock& block : blocks)
      last_sent_blocks_[block.source_ssrc()] = block;
    const uint32_t sender_ssrc = SenderSsrcLocked();
    if (!senders_.empty()) {
      const SenderInfo& info = senders_.begin()->second;
      sr.SetSenderSsrc(sender_ssrc);
      sr.SetNtp(NtpNow());
      sr.SetRtpTimestamp(info.rtp_timestamp +
                         static_cast<uint32_t>((now_ms - info.send_time_ms) *
                                               info.clock_rate / 1000));
      sr.SetPacketCount(info.packets);
      sr.SetOctetCount(info.octets);
      for (const rtcp::ReportBlock& block : blocks)
        sr.AddReportBlock(block);
      compound.Append(&sr);
    } else {
      rr.SetSenderSsrc(sender_ssrc);
      for (const rtcp::ReportBlock& block : blocks)
        rr.AddReportBlock(block);
      compound.Append(&rr);
    }
    if (!config_.cname.empty()) {
      sdes.AddCName(sender_ssrc, config_.cname);
      compound.Append(&sdes);
    }
  }
  return Send(compound.Build());
}

bool RtcpTransceiver::SendNack(uint32_t media_ssrc,
                               const std::vector<uint16_t>& ids) {
  if (ids.empty())
    return false;
  rtcp::Nack nack;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nack.SetSenderSsrc(SenderSsrcLocked());
  }
  nack.SetMediaSsrc(media_ssrc);
  nack.SetPacketIds(ids);
  return Send(nack.Build());
}

bool RtcpTransceiver::SendPli(uint32_t media_ssrc) {
  rtcp::Pli pli;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pli.SetSenderSsrc(SenderSsrcLocked());
  }
  pli.SetMediaSsrc(media_ssrc);
  return Send(pli.Build());
}

bool RtcpTransceiver::SendFir(uint32_t media_ssrc) {
  rtcp::Fir fir;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fir.SetSenderSsrc(SenderSsrcLocked());
    fir.AddRequestTo(media_ssrc, ++fir_sequence_number_);
  }
  return Send(fir.Build());
}

bool RtcpTransceiver::SendRemb(int64_t bitrate_bps,
                               const std::vector<uint32_t>& ssrcs) {
  rtcp::Remb remb;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    remb.SetSenderSsrc(SenderSsrcLocked());
  }
  remb.SetBitrateBps(bitrate_bps);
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
    int64_t rtt_ms = -1;
    if (block.last_sr() != 0) {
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

bool RtcpTransceiver::ReceivePacket(rtc::ArrayView<const uint8_t> packet) {
  const int64_t now_ms = config_.clock->TimeInMilliseconds();
  std::vector<std::pair<rtcp::ReportBlock, int64_t>> report_blocks;
  std::vector<rtcp::Nack> nacks;
  std::vector<std::pair<uint32_t, bool>> key_frame_requests;
  std::vector<rtcp::Remb> rembs;
  bool ok = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* pos = packet.data();
    const uint8_t* end = packet.data() + packet.size();
    while (pos < end) {
      rtcp::CommonHeader header;
      if (!header.Parse(pos, static_cast<size_t>(end - pos))) {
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
      if (sr.Parse(header)) {
        if (remote_reports_.size() >= kMaxRemoteSenders &&
            remote_reports_.count(sr.sender_ssrc()) == 0) {
          remote_reports_.erase(remote_reports_.begin());
        }
        remote_reports_[sr.sender_ssrc()] = {CompactNtp(sr.ntp()), now_ms};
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
      } else if (header.type() == rtcp::SenderReport::kPacketType ||
                 header.type() == rtcp::ReceiverReport::kPacketType) {
        ++malformed_packets_;  // a report that does not hold together
      }
      pos = header.NextPacket();
    }
  }
  RtcpFeedbackObserver* observer = config_.observer;
  if (!observer)
    return ok;
  for (const auto& entry : report_blocks)
    observer->OnReportBlock(entry.first.source_ssrc(), entry.first,
                            entry.second);
  for (const rtcp::Nack& nack : nacks)
    observer->OnNack(nack.media_ssrc(), nack.packet_ids());
  for (const auto& request : key_frame_requests)
    observer->OnKeyFrameRequest(request.first, request.second);
  for (const rtcp::Remb& remb : rembs)
    observer->OnRemb(remb.bitrate_bps(), remb.ssrcs());
  return ok;
}

std::map<uint32_t, rtcp::ReportBlock> RtcpTransceiver::last_sent_report_blocks()
    const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_sent_blocks_;
}

int64_t RtcpTransceiver::rtt_ms(uint32_t ssrc) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = rtt_ms_.find(ssrc);
  return it == rtt_ms_.end() ? -1 : it->second;
}

uint64_t RtcpTransceiver::malformed_packets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return malformed_packets_;
}

}  // namespace webrtc
