#ifndef TOOLS_LOCALROOM_MEDIA_RATE_CAPPED_QUEUE_H_
#define TOOLS_LOCALROOM_MEDIA_RATE_CAPPED_QUEUE_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "api/array_view.h"

namespace rtc {
class TaskQueue;
}

namespace zelvo {
namespace localroom {

// A link of limited rate in front of a leg (a test control): packets leave
// in arrival order no faster than the rate, each after the ones before it
// have drained, and a packet that would wait longer than the queue allows
// is dropped at the tail, as a bottleneck router's queue does. The delay it
// builds and the loss when it overflows are what a sender's bandwidth
// estimation has to find.
//
// Thread-safe: packets come from any thread and leave on the queue's own
// "localroom-ratecap" task queue.
class RateCappedQueue {
 public:
  // `left_link_us` (rtc::TimeMicros) is when the packet's last bit was
  // through the link, as a receiver behind it would see it arrive; the
  // queue's thread delivers it then or a little later.
  using DeliverCallback =
      std::function<void(rtc::ArrayView<const uint8_t> packet,
                         int64_t left_link_us)>;

  struct Counters {
    // Delivered packets by the whole milliseconds they spent from arrival
    // to leaving, for percentiles; the last entry counts every longer stay.
    static constexpr size_t kQueuedMsBuckets = 1001;

    // The counts of what happened after `earlier` was taken, for a window;
    // queued_us_max stays the largest of all.
    Counters Since(const Counters& earlier) const;
    // The smallest whole milliseconds that `fraction` (0..1) of the
    // delivered packets spent at most; 0 when none was delivered.
    int QueuedMsPercentile(double fraction) const;

    uint64_t packets_queued = 0;
    uint64_t packets_dropped = 0;
    uint64_t packets_delivered = 0;
    // What arrived is bytes_queued + bytes_dropped.
    uint64_t bytes_queued = 0;
    uint64_t bytes_dropped = 0;
    uint64_t bytes_delivered = 0;
    // Time the delivered packets spent from arrival to leaving, for the
    // mean and the largest.
    int64_t queued_us_total = 0;
    int64_t queued_us_max = 0;
    std::vector<uint64_t> queued_ms_counts =
        std::vector<uint64_t>(kQueuedMsBuckets, 0);
  };

  // `deliver` is called for every packet that leaves, in order, on the
  // queue's thread, never after the destructor returned.
  RateCappedQueue(int64_t rate_bps, int queue_ms, DeliverCallback deliver);
  ~RateCappedQueue();
  RateCappedQueue(const RateCappedQueue&) = delete;
  RateCappedQueue& operator=(const RateCappedQueue&) = delete;

  // Takes a copy of the packet. False when it was dropped because the
  // queue already holds `queue_ms` of sending.
  bool Push(rtc::ArrayView<const uint8_t> packet);
  Counters counters() const;

  int64_t rate_bps() const { return rate_bps_; }
  int queue_ms() const { return queue_ms_; }

 private:
  struct Pending {
    int64_t due_us;
    int64_t arrival_us;
    std::vector<uint8_t> packet;
  };

  void ScheduleDrain(int64_t delay_us);
  // On the queue: delivers every packet whose time has come.
  void Drain();

  const int64_t rate_bps_;
  const int queue_ms_;
  const DeliverCallback deliver_;

  mutable std::mutex mutex_;
  // When the link is free again: the last queued packet has left by then.
  int64_t link_free_us_ = 0;
  std::deque<Pending> pending_;
  bool drain_scheduled_ = false;
  Counters counters_;

  // Last member: pending packets are dropped before the rest goes.
  std::unique_ptr<rtc::TaskQueue> queue_;
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_MEDIA_RATE_CAPPED_QUEUE_H_
