#include "modules/rtp_rtcp/source/receive_statistics_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// A jump this far ahead is taken as a restart of the source, not as loss.
constexpr uint16_t kMaxDropout = 3000;
// Sources beyond this many are not counted: no table grows without end on
// what the far end sends.
constexpr size_t kMaxSources = 1024;
// Repairs remembered per source: more than a retransmission history holds
// at the rates we receive.
constexpr size_t kMaxRepairedRemembered = 512;

}  // namespace

std::unique_ptr<ReceiveStatistics> ReceiveStatistics::Create(Clock* clock) {
  return std::make_unique<ReceiveStatisticsImpl>(clock);
}

ReceiveStatisticsImpl::ReceiveStatisticsImpl(Clock* clock) : clock_(clock) {}
ReceiveStatisticsImpl::~ReceiveStatisticsImpl() = default;

void ReceiveStatisticsImpl::OnRtpPacket(const RtpPacketReceived& packet) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  std::lock_guard<std::mutex> lock(mutex_);
  if (sources_.size() >= kMaxSources && sources_.count(packet.Ssrc()) == 0)
    return;
  Source& source = sources_[packet.Ssrc()];
  // Checked before the highest moves: the original of a repair may come
  // late, or as the newest when the repair was asked for ahead of it.
  const bool already_counted = ForgetRepaired(&source, packet.SequenceNumber());
  UpdateSequence(&source, packet.SequenceNumber());
  if (!already_counted)
    ++source.received;
  source.bytes += packet.size();
  UpdateJitter(&source, packet, now_ms);
  source.last_arrival_ms = now_ms;
  source.updated_since_report = true;
}

void ReceiveStatisticsImpl::OnPacketRepaired(uint32_t ssrc,
                                             uint16_t sequence_number) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sources_.find(ssrc);
  if (it == sources_.end())
    return;
  Source& source = it->second;
  ++source.received;
  source.updated_since_report = true;
  source.repaired.push_back(sequence_number);
  if (source.repaired.size() > kMaxRepairedRemembered)
    source.repaired.pop_front();
}

bool ReceiveStatisticsImpl::ForgetRepaired(Source* source,
                                           uint16_t sequence_number) {
  // A number that came round again since is another packet.
  const int16_t distance =
      static_cast<int16_t>(sequence_number - source->max_sequence_number);
  if (!source->started || source->repaired.empty() ||
      std::abs(distance) > kMaxDropout) {
    return false;
  }
  auto it = std::find(source->repaired.begin(), source->repaired.end(),
                      sequence_number);
  if (it == source->repaired.end())
    return false;
  source->repaired.erase(it);
  return true;
}

void ReceiveStatisticsImpl::UpdateSequence(Source* source,
                                           uint16_t sequence_number) {
  if (!source->started) {
    source->started = true;
    source->base_sequence_number = sequence_number;
    source->max_sequence_number = sequence_number;
    return;
  }
  const uint16_t delta =
      static_cast<uint16_t>(sequence_number - source->max_sequence_number);
  if (delta == 0 || delta >= 0x8000) {
    return;  // a duplicate or a late packet: the highest stays
  }
  if (delta > kMaxDropout) {
    Restart(source, sequence_number);
    return;
  }
  if (sequence_number < source->max_sequence_number)
    source->cycles += 0x10000;
  source->max_sequence_number = sequence_number;
}

// The source restarted its numbering: the counts go on, the numbering is
// taken from here without counting the jump as loss.
void ReceiveStatisticsImpl::Restart(Source* source, uint16_t sequence_number) {
  source->cycles = 0;
  source->max_sequence_number = sequence_number;
  // The packet being counted is the received + 1st.
  source->base_sequence_number = static_cast<int64_t>(sequence_number) -
                                 static_cast<int64_t>(source->received);
  source->expected_prior = source->received_prior;
}

void ReceiveStatisticsImpl::UpdateJitter(Source* source,
                                         const RtpPacketReceived& packet,
                                         int64_t now_ms) {
  const int frequency = packet.payload_type_frequency();
  if (frequency <= 0)
    return;
  const int64_t arrival = now_ms * frequency / 1000;
  const int64_t transit = arrival - static_cast<int64_t>(packet.Timestamp());
  if (source->has_transit) {
    int64_t d = transit - source->last_transit;
    // Timestamps wrap at 32 bits; a difference that large is a wrap.
    d = static_cast<int32_t>(static_cast<uint32_t>(d));
    source->jitter_q4 +=
        std::abs(static_cast<double>(d)) - (source->jitter_q4 + 8) / 16.0;
  }
  source->last_transit = transit;
  source->has_transit = true;
}

bool ReceiveStatisticsImpl::GetStats(uint32_t ssrc,
                                     RtpReceiveStats* stats) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sources_.find(ssrc);
  if (it == sources_.end())
    return false;
  const Source& source = it->second;
  stats->packets_received = source.received;
  stats->bytes_received = source.bytes;
  stats->packets_lost =
      Expected(source) - static_cast<int64_t>(source.received);
  stats->extended_highest_sequence_number = ExtendedHighest(source);
  stats->jitter = static_cast<uint32_t>(std::max(0.0, source.jitter_q4) / 16);
  stats->last_packet_received_time_ms = source.last_arrival_ms;
  return true;
}

std::vector<rtcp::ReportBlock> ReceiveStatisticsImpl::RtcpReportBlocks(
    size_t max_blocks) {
  std::vector<rtcp::ReportBlock> blocks;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : sources_) {
    if (blocks.size() >= max_blocks)
      break;
    Source& source = entry.second;
    if (!source.updated_since_report)
      continue;
    source.updated_since_report = false;
    const int64_t expected = Expected(source);
    const int64_t expected_interval =
        expected - static_cast<int64_t>(source.expected_prior);
    const int64_t received_interval =
        static_cast<int64_t>(source.received) - source.received_prior;
    const int64_t lost_interval = expected_interval - received_interval;
    source.expected_prior = static_cast<uint32_t>(expected);
    source.received_prior = static_cast<uint32_t>(source.received);

    rtcp::ReportBlock block;
    block.SetMediaSsrc(entry.first);
    block.SetFractionLost(
        expected_interval <= 0 || lost_interval <= 0
            ? 0
            : static_cast<uint8_t>(std::min<int64_t>(
                  255, (lost_interval << 8) / expected_interval)));
    const int64_t cumulative = std::min<int64_t>(
        0x7FFFFF,
        std::max<int64_t>(-0x800000,
                          expected - static_cast<int64_t>(source.received)));
    block.SetCumulativeLost(static_cast<int32_t>(cumulative));
    block.SetExtHighestSeqNum(ExtendedHighest(source));
    block.SetJitter(
        static_cast<uint32_t>(std::max(0.0, source.jitter_q4) / 16));
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace webrtc
