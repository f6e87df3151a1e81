#include "modules/rtp_rtcp/include/receive_statistics.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x1234;

RtpPacketReceived Packet(uint32_t ssrc, uint16_t seq, uint32_t timestamp) {
  RtpPacketReceived packet;
  packet.SetSsrc(ssrc);
  packet.SetSequenceNumber(seq);
  packet.SetTimestamp(timestamp);
  packet.SetPayloadSize(100);
  packet.set_payload_type_frequency(90000);
  return packet;
}

struct SequenceCase {
  const char* name;
  std::vector<uint16_t> sequence;
  int64_t expected_lost;
  uint32_t expected_highest;
  uint8_t expected_fraction;
};

class ReceiveStatisticsSequenceTest
    : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ReceiveStatisticsSequenceTest, CountsLossAndHighestSequence) {
  SimulatedClock clock(1000000);
  std::unique_ptr<ReceiveStatistics> statistics =
      ReceiveStatistics::Create(&clock);
  for (uint16_t seq : GetParam().sequence) {
    statistics->OnRtpPacket(Packet(kSsrc, seq, seq * 3000u));
    clock.AdvanceTimeMilliseconds(33);
  }
  RtpReceiveStats stats;
  ASSERT_TRUE(statistics->GetStats(kSsrc, &stats));
  EXPECT_EQ(GetParam().sequence.size(), stats.packets_received);
  EXPECT_EQ(GetParam().expected_lost, stats.packets_lost);
  EXPECT_EQ(GetParam().expected_highest,
            stats.extended_highest_sequence_number);
  std::vector<rtcp::ReportBlock> blocks = statistics->RtcpReportBlocks(31);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(kSsrc, blocks[0].source_ssrc());
  EXPECT_EQ(GetParam().expected_fraction, blocks[0].fraction_lost());
  EXPECT_EQ(GetParam().expected_lost, blocks[0].cumulative_lost_signed());
  EXPECT_EQ(GetParam().expected_highest, blocks[0].extended_high_seq_num());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ReceiveStatisticsSequenceTest,
    ::testing::Values(
        SequenceCase{"InOrder", {1, 2, 3, 4, 5}, 0, 5, 0},
        // 10 expected, 7 received: 3 * 256 / 10.
        SequenceCase{"Gaps", {1, 2, 4, 5, 7, 9, 10}, 3, 10, 76},
        SequenceCase{"Reordered", {1, 3, 2, 4}, 0, 4, 0},
        SequenceCase{"Duplicate", {1, 2, 2, 3}, -1, 3, 0},
        SequenceCase{"Wraps", {65534, 65535, 0, 1}, 0, 65536 + 1, 0},
        // A jump past the dropout limit starts the count again.
        SequenceCase{"Restart", {1, 2, 10000, 10001}, 0, 10001, 0}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) {
      return std::string(info.param.name);
    });

TEST(ReceiveStatisticsTest, ReportsOnlySourcesHeardSinceTheLastReport) {
  SimulatedClock clock(1000000);
  std::unique_ptr<ReceiveStatistics> statistics =
      ReceiveStatistics::Create(&clock);
  statistics->OnRtpPacket(Packet(1, 1, 0));
  statistics->OnRtpPacket(Packet(2, 1, 0));
  EXPECT_EQ(2u, statistics->RtcpReportBlocks(31).size());
  EXPECT_TRUE(statistics->RtcpReportBlocks(31).empty());
  // The fraction covers the interval: 4 expected since, 2 received.
  statistics->OnRtpPacket(Packet(1, 3, 0));
  statistics->OnRtpPacket(Packet(1, 5, 0));
  std::vector<rtcp::ReportBlock> blocks = statistics->RtcpReportBlocks(31);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(1u, blocks[0].source_ssrc());
  EXPECT_EQ(128, blocks[0].fraction_lost());
  EXPECT_EQ(2, blocks[0].cumulative_lost_signed());
  statistics->OnRtpPacket(Packet(1, 6, 0));
  statistics->OnRtpPacket(Packet(2, 2, 0));
  EXPECT_EQ(1u, statistics->RtcpReportBlocks(1).size());
  RtpReceiveStats stats;
  EXPECT_FALSE(statistics->GetStats(3, &stats));
  // A flood of new sources is counted only up to a bound.
  for (uint32_t ssrc = 100; ssrc < 5000; ++ssrc)
    statistics->OnRtpPacket(Packet(ssrc, 1, 0));
  EXPECT_TRUE(statistics->GetStats(100, &stats));
  EXPECT_FALSE(statistics->GetStats(4999, &stats));
}

// Loss that retransmission or FEC repaired is not reported: the report
// carries what repair left.
TEST(ReceiveStatisticsTest, RepairedPacketsCountAsReceived) {
  SimulatedClock clock(1000000);
  std::unique_ptr<ReceiveStatistics> statistics =
      ReceiveStatistics::Create(&clock);
  for (uint16_t seq : {1, 2, 4, 5, 7, 8})
    statistics->OnRtpPacket(Packet(kSsrc, seq, 0));
  statistics->OnPacketRepaired(kSsrc, 3);
  std::vector<rtcp::ReportBlock> blocks = statistics->RtcpReportBlocks(31);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(256 / 8, blocks[0].fraction_lost());  // 6 still missing
  EXPECT_EQ(1, blocks[0].cumulative_lost_signed());
  // 6 comes back after the report: the next interval lost nothing, and
  // nothing is lost in all.
  statistics->OnRtpPacket(Packet(kSsrc, 9, 0));
  statistics->OnPacketRepaired(kSsrc, 6);
  blocks = statistics->RtcpReportBlocks(31);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(0, blocks[0].fraction_lost());
  EXPECT_EQ(0, blocks[0].cumulative_lost_signed());
  RtpReceiveStats stats;
  ASSERT_TRUE(statistics->GetStats(kSsrc, &stats));
  EXPECT_EQ(0, stats.packets_lost);
  EXPECT_EQ(9u, stats.packets_received);
  // The late originals of repaired packets are not counted again; a copy
  // of one that came as sent is, as RTP counts duplicates.
  statistics->OnRtpPacket(Packet(kSsrc, 3, 0));
  statistics->OnRtpPacket(Packet(kSsrc, 6, 0));
  ASSERT_TRUE(statistics->GetStats(kSsrc, &stats));
  EXPECT_EQ(0, stats.packets_lost);
  EXPECT_EQ(9u, stats.packets_received);
  statistics->OnRtpPacket(Packet(kSsrc, 8, 0));
  ASSERT_TRUE(statistics->GetStats(kSsrc, &stats));
  EXPECT_EQ(10u, stats.packets_received);
  // A repair asked for ahead of its packet, whose original then comes as
  // the newest.
  statistics->OnPacketRepaired(kSsrc, 10);
  statistics->OnRtpPacket(Packet(kSsrc, 10, 0));
  ASSERT_TRUE(statistics->GetStats(kSsrc, &stats));
  EXPECT_EQ(11u, stats.packets_received);
  EXPECT_EQ(-1, stats.packets_lost);  // the copy of 8
  // A source never heard is not made up.
  statistics->OnPacketRepaired(kSsrc + 1, 1);
  EXPECT_FALSE(statistics->GetStats(kSsrc + 1, &stats));
}

TEST(ReceiveStatisticsTest, JitterFollowsArrivalVariation) {
  SimulatedClock steady_clock(1000000);
  SimulatedClock bursty_clock(1000000);
  std::unique_ptr<ReceiveStatistics> steady =
      ReceiveStatistics::Create(&steady_clock);
  std::unique_ptr<ReceiveStatistics> bursty =
      ReceiveStatistics::Create(&bursty_clock);
  int64_t bursty_offset_ms = 0;
  for (uint16_t seq = 0; seq < 100; ++seq) {
    // 90 kHz, one frame every 40 ms; every other frame of the bursty stream
    // arrives 20 ms late.
    const uint32_t timestamp = seq * 3600u;
    const int64_t late_ms = seq % 2 ? 20 : 0;
    bursty_clock.AdvanceTimeMilliseconds(late_ms - bursty_offset_ms);
    bursty_offset_ms = late_ms;
    steady->OnRtpPacket(Packet(kSsrc, seq, timestamp));
    bursty->OnRtpPacket(Packet(kSsrc, seq, timestamp));
    steady_clock.AdvanceTimeMilliseconds(40);
    bursty_clock.AdvanceTimeMilliseconds(40);
  }
  RtpReceiveStats steady_stats;
  RtpReceiveStats bursty_stats;
  ASSERT_TRUE(steady->GetStats(kSsrc, &steady_stats));
  ASSERT_TRUE(bursty->GetStats(kSsrc, &bursty_stats));
  EXPECT_EQ(0u, steady_stats.jitter);
  // |D| is 20 ms (1800 units) every packet: the estimate nears 1800.
  EXPECT_GT(bursty_stats.jitter, 1500u);
  EXPECT_LE(bursty_stats.jitter, 1800u);
}

}  // namespace
}  // namespace webrtc
