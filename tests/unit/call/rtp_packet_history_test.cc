#include "modules/rtp_rtcp/source/rtp_packet_history.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

RtpPacketToSend MakePacket(uint16_t seq) {
  RtpPacketToSend packet(nullptr);
  packet.SetSequenceNumber(seq);
  packet.SetSsrc(1234);
  packet.AllocatePayload(10)[0] = static_cast<uint8_t>(seq);
  return packet;
}

TEST(RtpPacketHistoryTest, ResendsAStoredPacketOncePerRoundTrip) {
  RtpPacketHistory history;
  history.SetRtt(100);
  history.PutRtpPacket(MakePacket(7), 1000);
  auto first = history.GetPacketForResend(7, 1010);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->SequenceNumber(), 7);
  EXPECT_EQ(first->payload()[0], 7);
  // A second NACK for the same loss inside the round trip is ignored.
  EXPECT_FALSE(history.GetPacketForResend(7, 1050));
  EXPECT_TRUE(history.GetPacketForResend(7, 1111));
  EXPECT_FALSE(history.GetPacketForResend(8, 1111));
}

TEST(RtpPacketHistoryTest, StaysBoundedByCountAndAge) {
  RtpPacketHistory history(/*max_packets=*/50);
  for (int i = 0; i < 500; ++i)
    history.PutRtpPacket(MakePacket(static_cast<uint16_t>(65500 + i)), 1000);
  EXPECT_EQ(history.size(), 50u);
  // The oldest went first; sequence numbers wrapped meanwhile.
  EXPECT_FALSE(history.GetPacketForResend(65500, 1000));
  EXPECT_TRUE(
      history.GetPacketForResend(static_cast<uint16_t>(65500 + 499), 1000));
  // Nothing is resent once it is older than the history keeps.
  EXPECT_FALSE(
      history.GetPacketForResend(static_cast<uint16_t>(65500 + 498),
                                 1000 + RtpPacketHistory::kMaxAgeMs + 1));
  EXPECT_EQ(history.size(), 0u);
}

}  // namespace
}  // namespace webrtc
