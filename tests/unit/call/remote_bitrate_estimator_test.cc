#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"

#include <algorithm>

#include "gtest/gtest.h"
#include "modules/remote_bitrate_estimator/inter_arrival.h"

namespace webrtc {
namespace {

uint32_t AbsSendTime(int64_t send_us) {
  return static_cast<uint32_t>(((send_us << 18) + 500000) / 1000000) &
         0x00FFFFFF;
}

// A sender of 30 frames a second at `send_bps` in 1200-byte packets, over
// a link of `link_bps` with an unbounded queue, for `seconds`; the
// receiver's estimator sees every packet as it arrives.
struct Link {
  int64_t send_bps;
  int64_t link_bps;
  int seconds;

  void Run(RemoteBitrateEstimatorAbsSendTime* estimator) const {
    constexpr size_t kPacketBytes = 1200;
    const int64_t frame_bytes = send_bps / 8 / 30;
    double link_free_ms = 0;
    for (int frame = 0; frame < 30 * seconds; ++frame) {
      const int64_t frame_start_us = 1000000 + frame * 1000000 / 30;
      for (int64_t sent = 0; sent < frame_bytes; sent += kPacketBytes) {
        // The pacer spreads a frame's packets over a few milliseconds.
        const int64_t send_us = frame_start_us + (sent / kPacketBytes) * 500;
        const double start_ms = std::max(send_us / 1000.0, link_free_ms);
        link_free_ms = start_ms + kPacketBytes * 8 * 1000.0 / link_bps;
        estimator->IncomingPacket(static_cast<int64_t>(link_free_ms) + 20,
                                  AbsSendTime(send_us), kPacketBytes);
      }
    }
  }
};

TEST(RemoteBitrateEstimatorTest, NothingBeforeAWindowOfPackets) {
  RemoteBitrateEstimatorAbsSendTime estimator;
  EXPECT_FALSE(estimator.LatestEstimate());
  estimator.IncomingPacket(1000, AbsSendTime(1000000), 1200);
  EXPECT_FALSE(estimator.LatestEstimate());
}

// A path with room grows the estimate past what arrives; a path narrower
// than the sender builds a queue, the detector sees it, and the estimate
// falls under the path's rate.
TEST(RemoteBitrateEstimatorTest, FollowsTheQueueOfThePath) {
  {
    RemoteBitrateEstimatorAbsSendTime estimator;
    Link{800000, 3000000, 10}.Run(&estimator);
    ASSERT_TRUE(estimator.LatestEstimate());
    EXPECT_GE(*estimator.LatestEstimate(), 1000000);
    EXPECT_NE(estimator.State(), BandwidthUsage::kOverusing);
  }
  {
    RemoteBitrateEstimatorAbsSendTime estimator;
    Link{2500000, 1000000, 10}.Run(&estimator);
    ASSERT_TRUE(estimator.LatestEstimate());
    EXPECT_LE(*estimator.LatestEstimate(), 1000000);
    EXPECT_GE(*estimator.LatestEstimate(), 300000);
  }
}

// The send time wraps every 64 seconds; the estimate does not notice.
TEST(RemoteBitrateEstimatorTest, SendTimeWraps) {
  RemoteBitrateEstimatorAbsSendTime estimator;
  const int64_t start_us = 62 * 1000000;
  for (int i = 0; i < 30 * 6; ++i) {
    const int64_t send_us = start_us + i * 1000000 / 30;
    estimator.IncomingPacket(send_us / 1000 + 20, AbsSendTime(send_us), 4000);
  }
  ASSERT_TRUE(estimator.LatestEstimate());
  EXPECT_NE(estimator.State(), BandwidthUsage::kOverusing);
  EXPECT_GE(*estimator.LatestEstimate(), 1000000);
}

TEST(InterArrivalTest, GroupsPacketsSentTogether) {
  InterArrival inter_arrival;
  InterArrival::Deltas deltas;
  // Group 1: two packets 1 ms apart; group 2 20 ms later; group 3 starts.
  EXPECT_FALSE(inter_arrival.ComputeDeltas(0, 100, 500, &deltas));
  EXPECT_FALSE(inter_arrival.ComputeDeltas(1000, 101, 500, &deltas));
  EXPECT_FALSE(inter_arrival.ComputeDeltas(20000, 125, 700, &deltas));
  EXPECT_TRUE(inter_arrival.ComputeDeltas(40000, 150, 500, &deltas));
  EXPECT_EQ(deltas.send_delta_us, 19000);
  EXPECT_EQ(deltas.arrival_delta_ms, 24);
  EXPECT_EQ(deltas.size_delta, 700 - 1000);
  // A packet reordered from an earlier group changes nothing.
  EXPECT_FALSE(inter_arrival.ComputeDeltas(30000, 151, 500, &deltas));
}

}  // namespace
}  // namespace webrtc
