/*
 * Keeps an ordered map of missing packets, keyed by unwrapped sequence number, and turns it into
 * batches of numbers to ask for. An arriving packet either erases its own entry or, when it jumps
 * ahead, adds the numbers in between. DueEntries then both picks what to send and drops what has
 * expired, so it must run regularly, through Process, when no packets come. No entry ever lies
 * above newest_seq_.
 */
#include "modules/video_coding/nack_module.h"

#include <algorithm>

namespace webrtc {
namespace video_coding {

constexpr size_t NackModule::kMaxNackPackets;
constexpr int64_t NackModule::kMaxPacketAge;
constexpr int NackModule::kMaxRetries;
constexpr int64_t NackModule::kDefaultRttMs;
constexpr int64_t NackModule::kMaxNackAgeMs;

NackModule::NackModule() = default;
NackModule::~NackModule() = default;

NackModule::Result NackModule::OnReceivedPacket(uint16_t seq_num,
                                                bool is_keyframe,
                                                int64_t now_ms) {
  Result result;
  const int64_t seq = unwrapper_.Unwrap(seq_num);
  if (!newest_seq_) {
    newest_seq_ = seq;
    return result;
  }
  // Whatever was lost before a key frame no longer matters, also when the
  // key frame's first packet comes late.
  if (is_keyframe)
    nack_list_.erase(nack_list_.begin(), nack_list_.lower_bound(seq));
  if (seq <= *newest_seq_) {
    // A retransmission or a reordered packet fills its gap.
    result.recovered = nack_list_.erase(seq) > 0;
    return result;
  }
  // With newest 100, packet 1101 leaves exactly 1000 missing and is still listed; 1102 leaves 1001
  // and gives up.
  if (seq - *newest_seq_ - 1 > static_cast<int64_t>(kMaxNackPackets)) {
    // Too much is lost to repair packet by packet.
    newest_seq_ = seq;
    nack_list_.clear();
    result.key_frame_needed = true;
    return result;
  }
  AddMissing(*newest_seq_ + 1, seq, now_ms);
  newest_seq_ = seq;
  nack_list_.erase(nack_list_.begin(),
                   nack_list_.lower_bound(seq - kMaxPacketAge));
  // Several gaps can each pass the check above and still add up to too many entries.
  if (nack_list_.size() > kMaxNackPackets) {
    nack_list_.clear();
    result.key_frame_needed = true;
    return result;
  }
  result.nack_batch = DueEntries(now_ms);
  return result;
}

NackModule::Result NackModule::OnUnfinishedFrameStalled(uint16_t seq_num,
                                                        int64_t now_ms) {
  Result result;
  if (!newest_seq_ || unwrapper_.UnwrapWithoutUpdate(seq_num) != *newest_seq_)
    return result;
  // The next packet, when it comes as sent, fills this gap like a
  // retransmission would.
  AddMissing(*newest_seq_ + 1, *newest_seq_ + 2, now_ms);
  // Moving the newest on makes the awaited packet take the gap-filling branch in OnReceivedPacket,
  // and a second call with the same |seq_num| adds nothing.
  newest_seq_ = *newest_seq_ + 1;
  result.nack_batch = DueEntries(now_ms);
  return result;
}

void NackModule::AddMissing(int64_t from, int64_t to, int64_t now_ms) {
  for (int64_t missing = from; missing < to; ++missing)
    nack_list_[missing].missing_since_ms = now_ms;
}

NackModule::Result NackModule::Process(int64_t now_ms) {
  Result result;
  result.nack_batch = DueEntries(now_ms);
  return result;
}

std::vector<uint16_t> NackModule::DueEntries(int64_t now_ms) {
  std::vector<uint16_t> batch;
  for (auto it = nack_list_.begin(); it != nack_list_.end();) {
    NackInfo& info = it->second;
    // The first request counts too: after ten sends the entry goes on the next pass, without
    // waiting another round trip.
    if (info.retries >= kMaxRetries ||
        now_ms - info.missing_since_ms > kMaxNackAgeMs) {
      it = nack_list_.erase(it);
      continue;
    }
    if (info.sent_at_ms < 0 || now_ms - info.sent_at_ms >= rtt_ms_) {
      info.sent_at_ms = now_ms;
      ++info.retries;
      // The low 16 bits of the unwrapped key are the number on the wire.
      batch.push_back(static_cast<uint16_t>(it->first & 0xFFFF));
    }
    ++it;
  }
  return batch;
}

void NackModule::ClearUpTo(uint16_t seq_num) {
  const int64_t seq = unwrapper_.UnwrapWithoutUpdate(seq_num);
  nack_list_.erase(nack_list_.begin(), nack_list_.lower_bound(seq));
}

void NackModule::UpdateRtt(int64_t rtt_ms) {
  // The floor keeps a zero round trip from making every entry due on every call.
  rtt_ms_ = std::max<int64_t>(rtt_ms, 5);
}

}  // namespace video_coding
}  // namespace webrtc
