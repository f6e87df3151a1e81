/*
 * Routes each received packet to one sink, by SSRC first and by payload type second, with one
 * mutex guarding both tables and the count of unrouted packets. SSRCs learnt from a payload-type
 * match share a table with those claimed through AddSink, so RemoveSink has to clear both kinds.
 */
#include "call/rtp_demuxer.h"

#include "modules/rtp_rtcp/source/rtp_packet_received.h"

namespace webrtc {
namespace {

// Bindings learnt from payload types stop here, so that a far end cycling
// through SSRCs cannot grow the table without end (packets still route).
constexpr size_t kMaxLearntSsrcs = 1024;

}  // namespace

RtpDemuxer::RtpDemuxer() = default;
RtpDemuxer::~RtpDemuxer() = default;

bool RtpDemuxer::AddSink(uint32_t ssrc, RtpPacketSinkInterface* sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // emplace leaves an existing entry alone: adding the same sink again returns true, while another
  // sink gets false and the first keeps the SSRC.
  auto result = sinks_by_ssrc_.emplace(ssrc, sink);
  return result.second || result.first->second == sink;
}

bool RtpDemuxer::AddSinkForPayloadType(uint8_t payload_type,
                                       RtpPacketSinkInterface* sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto result = sinks_by_payload_type_.emplace(payload_type, sink);
  return result.second || result.first->second == sink;
}

bool RtpDemuxer::RemoveSink(const RtpPacketSinkInterface* sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  bool removed = false;
  // One sink can hold several SSRCs, so the whole table is scanned; erase already yields the next
  // iterator, hence no step after it.
  for (auto it = sinks_by_ssrc_.begin(); it != sinks_by_ssrc_.end();) {
    if (it->second == sink) {
      it = sinks_by_ssrc_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  for (auto it = sinks_by_payload_type_.begin();
       it != sinks_by_payload_type_.end();) {
    if (it->second == sink) {
      it = sinks_by_payload_type_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

RtpPacketSinkInterface* RtpDemuxer::FindSinkLocked(
    const RtpPacketReceived& packet) {
  auto by_ssrc = sinks_by_ssrc_.find(packet.Ssrc());
  if (by_ssrc != sinks_by_ssrc_.end())
    return by_ssrc->second;
  auto by_type = sinks_by_payload_type_.find(packet.PayloadType());
  if (by_type == sinks_by_payload_type_.end())
    return nullptr;
  if (sinks_by_ssrc_.size() < kMaxLearntSsrcs)
    sinks_by_ssrc_[packet.Ssrc()] = by_type->second;
  return by_type->second;
}

bool RtpDemuxer::OnRtpPacket(const RtpPacketReceived& packet) {
  // The mutex is recursive, so a sink may call back into the demultiplexer on this thread during
  // its delivery.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RtpPacketSinkInterface* sink = FindSinkLocked(packet);
  if (!sink) {
    ++unrouted_packets_;
    return false;
  }
  sink->OnRtpPacket(packet);
  return true;
}

uint64_t RtpDemuxer::unrouted_packets() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return unrouted_packets_;
}

}  // namespace webrtc
