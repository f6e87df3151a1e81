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
  void Add(rtc::ArrayView<const uint8_t> packet) {
    std::lock_guard<std::mutex> lock(mutex_);
    first_bytes_.push_back(packet[0]);
    sizes_.push_back(packet.size());
    times_us_.push_back(rtc::TimeMicros());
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

 private:
  std::mutex mutex_;
  std::vector<uint8_t> first_bytes_;
  std::vector<size_t> sizes_;
  std::vector<int64_t> times_us_;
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
  RateCappedQueue queue(
      100000, 1000, [&](rtc::ArrayView<const uint8_t> p) { received.Add(p); });
  const int64_t start_us = rtc::TimeMicros();
  for (uint8_t tag = 0; tag < 5; ++tag)
    EXPECT_TRUE(queue.Push(Packet(tag, 1250)));
  ASSERT_TRUE(WaitFor(&received, 5));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4}), received.first_bytes());
  // The fifth has left once five packet times have passed, not before.
  EXPECT_GE(received.last_us() - start_us, 500000);
  const RateCappedQueue::Counters counters = queue.counters();
  EXPECT_EQ(5u, counters.packets_queued);
  EXPECT_EQ(0u, counters.packets_dropped);
  EXPECT_EQ(5u * 1250, counters.bytes_delivered);
  EXPECT_GE(counters.queued_us_max, 500000);
}

// A queue of 250 ms at 100 kbit/s starts three 100 ms packets of a burst
// in time; the rest would wait longer and are dropped at the tail. Once it
// has drained, it takes packets again.
TEST(RateCappedQueueTest, WhatWouldWaitTooLongIsDroppedAtTheTail) {
  Received received;
  RateCappedQueue queue(
      100000, 250, [&](rtc::ArrayView<const uint8_t> p) { received.Add(p); });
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
    RateCappedQueue queue(8000, 10000,
                          [&](rtc::ArrayView<const uint8_t>) { ++delivered; });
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
