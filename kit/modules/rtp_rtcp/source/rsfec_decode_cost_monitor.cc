/*
 * Queues only slow decodes and reports when the latest few lie close together; fast ones in
 * between neither enter nor clear the queue.
 */
#include "modules/rtp_rtcp/source/rsfec_decode_cost_monitor.h"

#include <sstream>

#include "rtc_base/logging.h"

namespace webrtc {

bool RsFecDecodeCostMonitor::OnDecodeCost(int64_t now_ms, int64_t cost_ms) {
  if (cost_ms >= kSlowDecodeMs) {
    history_.push_back({now_ms, cost_ms});
    if (history_.size() > kSlowDecodesToStop)
      history_.pop_front();
  }
  // The limit is inclusive: slow decodes at 0, 1500 and 3000 ms return true, at 0, 1500 and 3001
  // false.
  if (history_.size() < kSlowDecodesToStop ||
      history_.back().time_ms - history_.front().time_ms > kWindowMs) {
    return false;
  }
  std::ostringstream entries;
  for (const SlowDecode& decode : history_)
    entries << " timestamp " << decode.time_ms << " cost " << decode.cost_ms;
  RTC_LOG(LS_WARNING) << "Need stop decode process, for: " << entries.str();
  return true;
}

}  // namespace webrtc
