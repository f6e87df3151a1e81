#include "tools/localroom/media/rate_capped_queue.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"

namespace zelvo {
namespace localroom {
namespace {

// What left the queue, in order, and when.
class Received {
 public:
  void Add(rtc::ArrayView<const uint8_t> packet, int64_t left_link_us) {
    std::lock_guard<std::mutex> lock(mutex_);
    first_bytes_.push_back(packet[0]);
    sizes_.push_back(packet.size());
    times_us_.push_back(rtc::TimeMicros());
    left_link_us_.push_back(left_link_us);
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sizes_.size();
  }
  std::vector<uint8_t> first_bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_bytes_;
  }
  int64_t last_us() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_us_.empty() ? 0 : times_us_.back();
  }
  std::vector<int64_t> times_us() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_us_;
  }
  std::vector<int64_t> left_link_us() {
    std::lock_guard<std::mutex> lock(mutex_);
    return left_link_us_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> first_bytes_;
  std::vector<size_t> sizes_;
  std::vector<int64_t> times_us_;
  std::vector<int64_t> left_link_us_;
};

bool WaitFor(Received* received, size_t count) {
  for (int i = 0; i < 1000 && received->count() < count; ++i)
    rtc::Event().Wait(10);
  return received->count() >= count;
}

std::vector<uint8_t> Packet(uint8_t tag, size_t size) {
  std::vector<uint8_t> packet(size, 0);
  packet[0] = tag;
  return packet;
}

// 1250-byte packets on a 100 kbit/s link take 100 ms each: a burst leaves
// one packet every 100 ms, in order, none early.
TEST(RateCappedQueueTest, PacketsLeaveInOrderAtTheRate) {
  Received received;
  RateCappedQueue queue(100000, 1000,
                        [&](rtc::ArrayView<const uint8_t> p, int64_t left_us) {
                          received.Add(p, left_us);
                        });
  const int64_t start_us = rtc::TimeMicros();
  for (uint8_t tag = 0; tag < 5; ++tag)
    EXPECT_TRUE(queue.Push(Packet(tag, 1250)));
  // The fifth arrived this much after the first (a sanitizer's build takes
  // tens of microseconds), and waits that much less than five packet times.
  const int64_t push_span_us = rtc::TimeMicros() - start_us;
  const int64_t fifth_waits_us = 500000 - push_span_us;
  ASSERT_TRUE(WaitFor(&received, 5));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4}), received.first_bytes());
  // The fifth has left once five packet times have passed, not before.
  EXPECT_GE(received.last_us() - start_us, 500000);
  // Each is through the link one packet time after the one before, and
  // delivered then or later.
  const std::vector<int64_t> left = received.left_link_us();
  const std::vector<int64_t> delivered = received.times_us();
  for (size_t i = 1; i < left.size(); ++i)
    EXPECT_EQ(100000, left[i] - left[i - 1]) << i;
  for (size_t i = 0; i < left.size(); ++i)
    EXPECT_LE(left[i], delivered[i]) << i;
  const RateCappedQueue::Counters counters = queue.counters();
  EXPECT_EQ(5u, counters.packets_queued);
  EXPECT_EQ(0u, counters.packets_dropped);
  EXPECT_EQ(5u, counters.packets_delivered);
  EXPECT_EQ(5u * 1250, counters.bytes_delivered);
  EXPECT_GE(counters.queued_us_max, fifth_waits_us);
  // Queued 100, 200 .. 500 ms (less the push span, plus what the queue's
  // thread adds): the median one about 300 ms, the last about 500 ms.
  EXPECT_GE(counters.QueuedMsPercentile(0.5), (300000 - push_span_us) / 1000);
  EXPECT_LT(counters.QueuedMsPercentile(0.5), 400);
  EXPECT_GE(counters.QueuedMsPercentile(1.0), fifth_waits_us / 1000);
  EXPECT_EQ(counters.QueuedMsPercentile(0.0), counters.QueuedMsPercentile(0.1));
}

// Percentiles and windows of the counters, on counts set by hand.
TEST(RateCappedQueueTest, CountersGivePercentilesAndWindows) {
  RateCappedQueue::Counters empty;
  EXPECT_EQ(0, empty.QueuedMsPercentile(0.95));
  RateCappedQueue::Counters earlier;
  earlier.packets_dropped = 3;
  earlier.packets_delivered = 10;
  earlier.queued_us_total = 10 * 5000;
  earlier.queued_ms_counts[5] = 10;
  RateCappedQueue::Counters later = earlier;
  later.packets_dropped = 4;
  later.packets_delivered = 30;
  later.queued_us_total += 20 * 40000;
  later.queued_ms_counts[40] = 19;
  later.queued_ms_counts.back() = 1;  // Longer than the buckets reach.
  struct Case {
    double fraction;
    int all_ms;
    int window_ms;
  };
  // Of all 30: 10 at 5 ms, 19 at 40, one beyond; of the window's 20: 19 at
  // 40 ms and the one beyond.
  const Case cases[] = {{0.0, 5, 40},     {0.3, 5, 40},       {0.34, 40, 40},
                        {0.95, 40, 40},   {0.97, 1000, 1000}, {1.0, 1000, 1000},
                        {2.0, 1000, 1000}};
  const RateCappedQueue::Counters window = later.Since(earlier);
  EXPECT_EQ(1u, window.packets_dropped);
  EXPECT_EQ(20u, window.packets_delivered);
  EXPECT_EQ(20 * 40000, window.queued_us_total);
  for (const Case& c : cases) {
    EXPECT_EQ(c.all_ms, later.QueuedMsPercentile(c.fraction)) << c.fraction;
    EXPECT_EQ(c.window_ms, window.QueuedMsPercentile(c.fraction)) << c.fraction;
  }
}

// A queue of 250 ms at 100 kbit/s starts three 100 ms packets of a burst
// in time; the rest would wait longer and are dropped at the tail. Once it
// has drained, it takes packets again.
TEST(RateCappedQueueTest, WhatWouldWaitTooLongIsDroppedAtTheTail) {
  Received received;
  RateCappedQueue queue(100000, 250,
                        [&](rtc::ArrayView<const uint8_t> p, int64_t left_us) {
                          received.Add(p, left_us);
                        });
  int accepted = 0;
  for (uint8_t tag = 0; tag < 10; ++tag)
    accepted += queue.Push(Packet(tag, 1250));
  EXPECT_EQ(3, accepted);
  ASSERT_TRUE(WaitFor(&received, 3));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2}), received.first_bytes());
  EXPECT_EQ(7u, queue.counters().packets_dropped);
  EXPECT_TRUE(queue.Push(Packet(42, 100)));
  ASSERT_TRUE(WaitFor(&received, 4));
  EXPECT_EQ(42, received.first_bytes().back());
}

// Packets still queued when the queue goes are dropped; none is delivered
// after the destructor.
TEST(RateCappedQueueTest, NothingLeavesAfterTheQueueIsGone) {
  std::atomic<int> delivered{0};
  {
    RateCappedQueue queue(
        8000, 10000,
        [&](rtc::ArrayView<const uint8_t>, int64_t) { ++delivered; });
    for (uint8_t tag = 0; tag < 3; ++tag)
      EXPECT_TRUE(queue.Push(Packet(tag, 1000)));  // One second each.
  }
  const int at_destruction = delivered.load();
  rtc::Event().Wait(50);
  EXPECT_EQ(at_destruction, delivered.load());
  EXPECT_LE(at_destruction, 1);
}

}  // namespace
}  // namespace localroom
}  // namespace zelvo
