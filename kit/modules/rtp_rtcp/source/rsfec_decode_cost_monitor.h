#ifndef MODULES_RTP_RTCP_SOURCE_RSFEC_DECODE_COST_MONITOR_H_
#define MODULES_RTP_RTCP_SOURCE_RSFEC_DECODE_COST_MONITOR_H_

#include <cstddef>
#include <cstdint>
#include <deque>

namespace webrtc {

// Watches the time each decode takes and says when decoding has grown too
// slow to go on: three decodes of 10 ms or more within 3000 ms.
class RsFecDecodeCostMonitor {
 public:
  static constexpr int64_t kSlowDecodeMs = 10;
  static constexpr size_t kSlowDecodesToStop = 3;
  static constexpr int64_t kWindowMs = 3000;

  // Returns true when decoding should stop.
  bool OnDecodeCost(int64_t now_ms, int64_t cost_ms);

 private:
  struct SlowDecode {
    int64_t time_ms;
    int64_t cost_ms;
  };
  std::deque<SlowDecode> history_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RSFEC_DECODE_COST_MONITOR_H_
