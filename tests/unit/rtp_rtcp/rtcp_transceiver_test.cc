#include "modules/rtp_rtcp/source/rtcp_transceiver.h"

#include <memory>
#include <vector>

#include "api/call/transport.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kSenderSsrc = 0xA0A0;
constexpr uint32_t kReceiverFeedbackSsrc = 0xB0B0;

class CapturingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override {
    return false;
  }
  bool SendRtcp(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
    return true;
  }
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> last = packets.back();
    packets.clear();
    return last;
  }
  std::vector<std::vector<uint8_t>> packets;
};

class RecordingObserver : public RtcpFeedbackObserver {
 public:
  void OnNack(uint32_t ssrc, const std::vector<uint16_t>& ids) override {
    nacks.push_back(ids);
  }
  void OnKeyFrameRequest(uint32_t ssrc, bool fir) override {
    key_frames.push_back(fir);
  }
  void OnReportBlock(uint32_t ssrc,
                     const rtcp::ReportBlock& block,
                     int64_t rtt) override {
    rtts.push_back(rtt);
    fraction_lost = block.fraction_lost();
  }
  void OnRemb(int64_t bps, const std::vector<uint32_t>& ssrcs) override {
    remb_bps = bps;
  }
  std::vector<std::vector<uint16_t>> nacks;
  std::vector<bool> key_frames;
  std::vector<int64_t> rtts;
  int fraction_lost = -1;
  int64_t remb_bps = 0;
};

std::vector<uint8_t> Types(const std::vector<uint8_t>& compound) {
  std::vector<uint8_t> types;
  const uint8_t* pos = compound.data();
  const uint8_t* end = pos + compound.size();
  while (pos < end) {
    rtcp::CommonHeader header;
    EXPECT_TRUE(header.Parse(pos, end - pos));
    types.push_back(header.type());
    pos = header.NextPacket();
  }
  return types;
}

class RtcpTransceiverTest : public ::testing::Test {
 protected:
  RtcpTransceiverTest()
      : clock_(1000000000), statistics_(ReceiveStatistics::Create(&clock_)) {
    RtcpTransceiver::Config sender_config;
    sender_config.clock = &clock_;
    sender_config.outgoing_transport = &sender_out_;
    sender_config.observer = &sender_observer_;
    sender_config.cname = "sender";
    sender_ = std::make_unique<RtcpTransceiver>(sender_config);
    RtcpTransceiver::Config receiver_config;
    receiver_config.clock = &clock_;
    receiver_config.outgoing_transport = &receiver_out_;
    receiver_config.receive_statistics = statistics_.get();
    receiver_config.feedback_ssrc = kReceiverFeedbackSsrc;
    receiver_config.cname = "receiver";
    receiver_ = std::make_unique<RtcpTransceiver>(receiver_config);
  }

  void ReceiveMedia(const std::vector<uint16_t>& sequence_numbers) {
    for (uint16_t seq : sequence_numbers) {
      RtpPacketReceived packet;
      packet.SetSsrc(kSenderSsrc);
      packet.SetSequenceNumber(seq);
      statistics_->OnRtpPacket(packet);
    }
  }

  SimulatedClock clock_;
  std::unique_ptr<ReceiveStatistics> statistics_;
  CapturingTransport sender_out_;
  CapturingTransport receiver_out_;
  RecordingObserver sender_observer_;
  std::unique_ptr<RtcpTransceiver> sender_;
  std::unique_ptr<RtcpTransceiver> receiver_;
};

TEST_F(RtcpTransceiverTest, MeasuresRoundTripFromEchoedSenderReports) {
  sender_->SetSenderInfo(kSenderSsrc, 10, 12000, 90000,
                         clock_.TimeInMilliseconds(), 90000);
  ASSERT_TRUE(sender_->SendCompoundPacket());
  const std::vector<uint8_t> sr = sender_out_.Take();
  EXPECT_THAT(Types(sr), ElementsAre(200, 202));
  ASSERT_TRUE(receiver_->ReceivePacket(sr));

  ReceiveMedia({1, 2, 4});             // one of four lost
  clock_.AdvanceTimeMilliseconds(30);  // held by the receiver
  ASSERT_TRUE(receiver_->SendCompoundPacket());
  const std::vector<uint8_t> rr = receiver_out_.Take();
  EXPECT_THAT(Types(rr), ElementsAre(201, 202));
  clock_.AdvanceTimeMilliseconds(20);  // on the way back
  ASSERT_TRUE(sender_->ReceivePacket(rr));
  ASSERT_EQ(1u, sender_observer_.rtts.size());
  EXPECT_NEAR(20, sender_observer_.rtts[0], 1);
  EXPECT_NEAR(20, sender_->rtt_ms(kSenderSsrc), 1);
  EXPECT_EQ(64, sender_observer_.fraction_lost);
  EXPECT_EQ(-1, sender_->rtt_ms(kSenderSsrc + 1));
}

TEST_F(RtcpTransceiverTest, CarriesFeedbackMessages) {
  sender_->SetSenderInfo(kSenderSsrc, 1, 100, 0, 0, 90000);
  ASSERT_TRUE(receiver_->SendNack(kSenderSsrc, {5, 6, 30}));
  ASSERT_TRUE(receiver_->SendPli(kSenderSsrc));
  ASSERT_TRUE(receiver_->SendFir(kSenderSsrc));
  ASSERT_TRUE(receiver_->SendRemb(800000, {kSenderSsrc}));
  EXPECT_FALSE(receiver_->SendNack(kSenderSsrc, {}));
  for (const auto& packet : receiver_out_.packets)
    ASSERT_TRUE(sender_->ReceivePacket(packet));
  ASSERT_EQ(1u, sender_observer_.nacks.size());
  EXPECT_THAT(sender_observer_.nacks[0], ElementsAre(5, 6, 30));
  EXPECT_THAT(sender_observer_.key_frames, ElementsAre(false, true));
  EXPECT_NEAR(800000, sender_observer_.remb_bps, 800000 / 1000);
}

TEST_F(RtcpTransceiverTest, IgnoresBrokenInputAndForeignBlocks) {
  sender_->SetSenderInfo(kSenderSsrc, 1, 100, 0, 0, 90000);
  const std::vector<uint8_t> garbage = {0x80, 201, 0, 9, 1, 2, 3};
  EXPECT_FALSE(sender_->ReceivePacket(garbage));
  const std::vector<uint8_t> rr_count_too_big = {0x81, 201, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(sender_->ReceivePacket(rr_count_too_big));
  EXPECT_EQ(2u, sender_->malformed_packets());
  // A report about a stream that is not ours reaches no observer.
  RtpPacketReceived other;
  other.SetSsrc(0xDEAD);
  statistics_->OnRtpPacket(other);
  ASSERT_TRUE(receiver_->SendCompoundPacket());
  ASSERT_TRUE(sender_->ReceivePacket(receiver_out_.Take()));
  EXPECT_TRUE(sender_observer_.rtts.empty());
}

}  // namespace
}  // namespace webrtc
