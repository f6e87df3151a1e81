#ifndef MODULES_PACING_PACED_SENDER_H_
#define MODULES_PACING_PACED_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "api/call/transport.h"
#include "rtc_base/task_queue.h"

namespace webrtc {

// Spreads the RTP packets of one connection over time at the pacing rate,
// on its own "PacerThread": audio and retransmissions first, then video,
// then protection packets. The queue is bounded: when the network stalls,
// the oldest packets of the lowest class present are dropped (and counted)
// rather than held without limit. Thread-safe.
class PacedSender {
 public:
  enum class Priority { kHigh = 0, kNormal = 1, kLow = 2 };

  struct Stats {
    int64_t packets_sent = 0;
    int64_t packets_dropped = 0;
    int64_t send_failures = 0;
    size_t queued_packets = 0;
    int64_t pacing_rate_bps = 0;
  };

  static constexpr int64_t kProcessIntervalMs = 5;
  static constexpr size_t kDefaultMaxQueuedPackets = 2048;
  // Media may go out this much faster than the target, so that frames
  // are not spread over more than a fraction of a frame interval.
  static constexpr double kPacingFactor = 2.5;

  // `transport` must outlive the pacer.
  explicit PacedSender(Transport* transport,
                       size_t max_queued_packets = kDefaultMaxQueuedPackets);
  // Stops the thread; what is still queued is dropped.
  ~PacedSender();
  PacedSender(const PacedSender&) = delete;
  PacedSender& operator=(const PacedSender&) = delete;

  // False when the queue is full of packets that matter more: the packet
  // is dropped. Otherwise a full queue gives up its oldest packet of the
  // lowest class.
  bool EnqueuePacket(Priority priority, std::vector<uint8_t> packet);
  // The send-side estimate; the pacing rate is a multiple of it.
  void SetTargetBitrate(int64_t target_bps);
  Stats GetStats() const;

 private:
  void ScheduleProcess();
  void Process();
  // The next packet the budget allows; false when none.
  bool PopNextLocked(int64_t now_ms, std::vector<uint8_t>* packet);
  // The lowest class that holds a packet; -1 when none does.
  int LowestQueuedClassLocked() const;

  Transport* const transport_;
  const size_t max_queued_packets_;

  mutable std::mutex mutex_;
  std::deque<std::vector<uint8_t>> queues_[3];
  size_t queued_packets_ = 0;
  int64_t pacing_rate_bps_;
  // Bytes the rate still allows; capped so an idle spell does not turn
  // into a burst.
  double budget_bytes_ = 0;
  int64_t last_process_ms_ = -1;
  Stats stats_;
  // Pacer thread only.
  bool stopping_ = false;

  // Last: its tasks use the members above.
  std::unique_ptr<rtc::TaskQueue> queue_;
};

}  // namespace webrtc

#endif  // MODULES_PACING_PACED_SENDER_H_
