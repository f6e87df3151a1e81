/*
 * Simulates a link of fixed bit rate with a bounded waiting queue in front of it. Push() works out
 * when the link would finish sending each packet, or drops the packet if it would wait too long,
 * and a single chain of delayed Drain() tasks hands over packets as they fall due. The mutex
 * guards the pending list, the link's free time, the drain flag and the counters, while delivery
 * runs on the task queue outside it.
 */
#include "tools/localroom/media/rate_capped_queue.h"

#include <algorithm>
#include <utility>

#include "rtc_base/task_queue.h"
#include "rtc_base/time_utils.h"

namespace zelvo {
namespace localroom {

RateCappedQueue::Counters RateCappedQueue::Counters::Since(
    const Counters& earlier) const {
  // Totals become differences, but `queued_us_max` is copied as it stands, so it covers more than
  // the window. `earlier` must be an older snapshot of the same queue, or the unsigned counts
  // wrap.
  Counters window = *this;
  window.packets_queued -= earlier.packets_queued;
  window.packets_dropped -= earlier.packets_dropped;
  window.packets_delivered -= earlier.packets_delivered;
  window.bytes_queued -= earlier.bytes_queued;
  window.bytes_dropped -= earlier.bytes_dropped;
  window.bytes_delivered -= earlier.bytes_delivered;
  window.queued_us_total -= earlier.queued_us_total;
  for (size_t i = 0; i < window.queued_ms_counts.size(); ++i)
    window.queued_ms_counts[i] -= earlier.queued_ms_counts[i];
  return window;
}

int RateCappedQueue::Counters::QueuedMsPercentile(double fraction) const {
  uint64_t total = 0;
  for (uint64_t count : queued_ms_counts)
    total += count;
  if (total == 0)
    return 0;
  const double wanted = std::min(std::max(fraction, 0.0), 1.0) * total;
  uint64_t seen = 0;
  for (size_t ms = 0; ms < queued_ms_counts.size(); ++ms) {
    seen += queued_ms_counts[ms];
    // With 5 packets at 0 ms, 4 at 3 ms and 1 at 9 ms, a fraction of 0.9 wants 9 and returns 3.
    // Requiring `seen > 0` makes fraction 0 return the first filled bucket.
    if (seen > 0 && static_cast<double>(seen) >= wanted)
      return static_cast<int>(ms);
  }
  return static_cast<int>(queued_ms_counts.size()) - 1;
}

RateCappedQueue::RateCappedQueue(int64_t rate_bps,
                                 int queue_ms,
                                 DeliverCallback deliver)
    : rate_bps_(std::max<int64_t>(rate_bps, 1)),
      queue_ms_(std::max(queue_ms, 0)),
      deliver_(std::move(deliver)),
      queue_(std::make_unique<rtc::TaskQueue>("localroom-ratecap")) {}

// Destroying `queue_` as the last member waits for a delivery in progress
// and drops the packets not yet sent. It is not reset() here: reset() clears
// the pointer before the queue stops, while a running Drain() still reads it
// to schedule the next one.
RateCappedQueue::~RateCappedQueue() = default;

bool RateCappedQueue::Push(rtc::ArrayView<const uint8_t> packet) {
  const int64_t now_us = rtc::TimeMicros();
  bool schedule = false;
  int64_t due_us = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t start_us = std::max(now_us, link_free_us_);
    // Only the wait before sending counts. At 1000000 bps a 1250-byte packet takes 10000 us, so
    // with a 20 ms queue and four arriving at once, three start at 0, 10000 and 20000 and the
    // fourth is dropped. A drop leaves `link_free_us_` alone, using no link time.
    if (start_us - now_us > int64_t{queue_ms_} * 1000) {
      ++counters_.packets_dropped;
      counters_.bytes_dropped += packet.size();
      return false;
    }
    link_free_us_ = start_us + static_cast<int64_t>(packet.size()) * 8 *
                                   1000000 / rate_bps_;
    due_us = link_free_us_;
    pending_.push_back(
        {due_us, now_us, std::vector<uint8_t>(packet.begin(), packet.end())});
    ++counters_.packets_queued;
    counters_.bytes_queued += packet.size();
    // The flag is clear only while `pending_` is empty, so a packet that schedules the drain is
    // also the front one.
    schedule = !drain_scheduled_;
    drain_scheduled_ = true;
  }
  if (schedule)
    ScheduleDrain(due_us - now_us);
  return true;
}

RateCappedQueue::Counters RateCappedQueue::counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

void RateCappedQueue::ScheduleDrain(int64_t delay_us) {
  // Delayed tasks count whole milliseconds; a packet never leaves early.
  const uint32_t delay_ms =
      static_cast<uint32_t>(std::max<int64_t>(0, (delay_us + 999) / 1000));
  // Rounding up turns 10001 us into 11 ms.
  queue_->PostDelayedTask([this] { Drain(); }, delay_ms);
}

void RateCappedQueue::Drain() {
  std::vector<Pending> leaving;
  int64_t next_delay_us = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now_us = rtc::TimeMicros();
    while (!pending_.empty() && pending_.front().due_us <= now_us) {
      Pending& front = pending_.front();
      const int64_t queued_us = now_us - front.arrival_us;
      counters_.queued_us_total += queued_us;
      counters_.queued_us_max = std::max(counters_.queued_us_max, queued_us);
      // The last bucket also takes every longer wait.
      const size_t bucket =
          std::min<size_t>(static_cast<size_t>(queued_us / 1000),
                           Counters::kQueuedMsBuckets - 1);
      ++counters_.queued_ms_counts[bucket];
      ++counters_.packets_delivered;
      counters_.bytes_delivered += front.packet.size();
      leaving.push_back(std::move(front));
      pending_.pop_front();
    }
    if (pending_.empty())
      drain_scheduled_ = false;
    else
      next_delay_us = pending_.front().due_us - now_us;
  }
  // In order, and outside the lock: the forwarder takes its own.
  for (const Pending& packet : leaving) {
    // Passing the due time rather than the current time keeps timer lateness out of the arrival
    // times the receiver sees.
    deliver_(rtc::ArrayView<const uint8_t>(packet.packet.data(),
                                           packet.packet.size()),
             packet.due_us);
  }
  if (next_delay_us >= 0)
    ScheduleDrain(next_delay_us);
}

}  // namespace localroom
}  // namespace zelvo
