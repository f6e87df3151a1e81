#include "modules/pacing/paced_sender.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

class RecordingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t* packet,
               size_t length,
               const PacketOptions& options) override {
    std::lock_guard<std::mutex> lock(mutex_);
    first_bytes_.push_back(packet[0]);
    bytes_ += length;
    if (first_bytes_.size() == expected_)
      done_.Set();
    return !fail_;
  }
  bool SendRtcp(const uint8_t* packet, size_t length) override { return true; }
  std::vector<uint8_t> first_bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_bytes_;
  }
  size_t bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  size_t expected_ = 0;
  bool fail_ = false;
  rtc::Event done_;

 private:
  std::mutex mutex_;
  std::vector<uint8_t> first_bytes_;
  size_t bytes_ = 0;
};

std::vector<uint8_t> Packet(uint8_t tag, size_t size) {
  std::vector<uint8_t> packet(size, 0);
  packet[0] = tag;
  return packet;
}

TEST(PacedSenderTest, SendsHighPriorityFirstAndHoldsTheRate) {
  RecordingTransport transport;
  transport.expected_ = 41;
  {
    PacedSender pacer(&transport);
    // 100 kbps target: 250 kbps pacing, about 31 bytes a millisecond.
    pacer.SetTargetBitrate(100000);
    const int64_t start_ms = rtc::TimeMillis();
    for (int i = 0; i < 40; ++i)
      pacer.EnqueuePacket(PacedSender::Priority::kNormal, Packet(2, 1000));
    pacer.EnqueuePacket(PacedSender::Priority::kHigh, Packet(1, 100));
    ASSERT_TRUE(transport.done_.Wait(5000));
    const int64_t elapsed_ms = rtc::TimeMillis() - start_ms;
    // 40 kB at about 31 kB/s cannot go out in a burst.
    EXPECT_GT(elapsed_ms, 800);
  }
  const std::vector<uint8_t> order = transport.first_bytes();
  ASSERT_EQ(order.size(), 41u);
  // The audio packet queued last did not wait behind the video burst.
  const auto audio = std::find(order.begin(), order.end(), 1);
  EXPECT_LT(audio - order.begin(), 5);
}

TEST(PacedSenderTest, AStalledQueueDropsTheOldestLowestClass) {
  RecordingTransport transport;
  PacedSender pacer(&transport, /*max_queued_packets=*/10);
  pacer.SetTargetBitrate(10000);  // far below what is queued
  for (int i = 0; i < 10; ++i)
    pacer.EnqueuePacket(PacedSender::Priority::kLow, Packet(3, 1200));
  for (int i = 0; i < 500; ++i)
    pacer.EnqueuePacket(PacedSender::Priority::kNormal, Packet(2, 1200));
  const PacedSender::Stats stats = pacer.GetStats();
  EXPECT_LE(stats.queued_packets, 10u);
  EXPECT_GE(stats.packets_dropped, 490);
  // The protection packets were given up before any media.
  EXPECT_LE(transport.first_bytes().size(), 3u);
}

// A queue full of media refuses protection, and takes more important
// packets in place of its least important ones.
TEST(PacedSenderTest, AFullQueueRefusesALessImportantPacket) {
  RecordingTransport transport;
  PacedSender pacer(&transport, /*max_queued_packets=*/4);
  // At the lowest rate one of these packets takes about 20 s to go out.
  pacer.SetTargetBitrate(10000);
  for (int i = 0; i < 8; ++i)
    pacer.EnqueuePacket(PacedSender::Priority::kNormal, Packet(2, 60000));
  EXPECT_FALSE(
      pacer.EnqueuePacket(PacedSender::Priority::kLow, Packet(3, 100)));
  EXPECT_TRUE(
      pacer.EnqueuePacket(PacedSender::Priority::kHigh, Packet(1, 100)));
  EXPECT_TRUE(
      pacer.EnqueuePacket(PacedSender::Priority::kNormal, Packet(2, 100)));
  const PacedSender::Stats stats = pacer.GetStats();
  EXPECT_LE(stats.queued_packets, 4u);
  EXPECT_GE(stats.packets_dropped, 6);
}

}  // namespace
}  // namespace webrtc
