// The RS-FEC sender and receiver: groups formed from outgoing frames, FEC
// packets on the RS-FEC stream, and media packets rebuilt on the far side.
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rsfec_receiver.h"
#include "modules/rtp_rtcp/source/rsfec_sender.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/random.h"
#include "system_wrappers/include/clock.h"
#include "tests/unit/rsfec/rsfec_test_helpers.h"

namespace webrtc {
namespace rsfec_test {
namespace {

constexpr int kFecPayloadType = 106;

using Packets = std::vector<std::unique_ptr<RtpPacketToSend>>;

// Media packets of one SSRC as the video sender builds them.
class MediaSource {
 public:
  explicit MediaSource(uint16_t first_seq = 1000) : seq_(first_seq) {}

  std::unique_ptr<RtpPacketToSend> Next(bool marker,
                                        size_t payload_size = 700,
                                        size_t padding = 0) {
    auto packet = std::make_unique<RtpPacketToSend>(nullptr);
    packet->SetPayloadType(kMediaPayloadType);
    packet->SetSsrc(kMediaSsrc);
    packet->SetSequenceNumber(seq_++);
    packet->SetTimestamp(timestamp_);
    packet->SetMarker(marker);
    uint8_t* payload = packet->AllocatePayload(payload_size);
    for (size_t i = 0; i < payload_size; ++i)
      payload[i] = random_.Rand<uint8_t>();
    if (padding)
      packet->SetPadding(padding);
    if (marker)
      timestamp_ += 3000;
    return packet;
  }

 private:
  Random random_{77};
  uint16_t seq_;
  uint32_t timestamp_ = 5000;
};

class RecordingReceiver : public RecoveredPacketReceiver {
 public:
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
    if (echo_into) {
      // The receive path hands rebuilt packets back, marked.
      RtpPacketReceived parsed;
      ASSERT_TRUE(parsed.Parse(packet, length));
      parsed.set_recovered(true);
      echo_into->OnRtpPacket(parsed);
    }
  }
  std::vector<std::vector<uint8_t>> packets;
  RSfecReceiver* echo_into = nullptr;
};

RtpPacketReceived Received(const RtpPacketToSend& sent) {
  RtpPacketReceived packet;
  EXPECT_TRUE(packet.Parse(sent.data(), sent.size()));
  return packet;
}

// The bytes a receiver should get back for a lost packet: its 12-byte
// header with padding bit cleared, then the payload without padding.
std::vector<uint8_t> Expected(const RtpPacketToSend& sent) {
  std::vector<uint8_t> bytes(sent.data(), sent.data() + 12);
  bytes[0] &= ~kRtpPaddingBit;
  bytes.insert(bytes.end(), sent.payload().begin(), sent.payload().end());
  return bytes;
}

class RsfecSenderTest : public ::testing::Test {
 protected:
  std::unique_ptr<RSfecSender> MakeSender(
      absl::optional<RtpState> state = absl::nullopt,
      std::vector<RtpExtension> extensions = {}) {
    return std::make_unique<RSfecSender>(kFecPayloadType, kFecSsrc, kMediaSsrc,
                                         "", extensions, state, &clock_);
  }

  // Sends `sizes[i]` packets for frame i; the FEC packets each frame gives.
  std::vector<Packets> SendFrames(RSfecSender* sender,
                                  const std::vector<int>& sizes) {
    std::vector<Packets> out;
    for (int size : sizes) {
      Packets fec;
      for (int i = 0; i < size; ++i) {
        auto packet = media_.Next(i + 1 == size);
        EXPECT_TRUE(sender->AddRtpPacketAndGenerateFec(*packet));
        sent_.push_back(std::move(packet));
        if (sender->FecAvailable()) {
          for (auto& p : sender->GetFecPackets())
            fec.push_back(std::move(p));
        }
      }
      out.push_back(std::move(fec));
    }
    return out;
  }

  SimulatedClock clock_{123456789};
  MediaSource media_;
  Packets sent_;
};

TEST_F(RsfecSenderTest, GroupsFormAtFrameEnds) {
  struct Case {
    std::vector<int> frames;
    // FEC packets after each frame.
    std::vector<size_t> fec;
  } cases[] = {
      // 2 packets average 2.0 and need 5; the second frame brings 4.
      {{2, 2}, {0, 2}},
      {{1, 1, 1, 1}, {0, 0, 0, 2}},
      {{3}, {0}},
      {{10, 4}, {3, 2}},
      // Only 20 packets of a frame are protected; the rest go as they are.
      {{25}, {6}},
  };
  for (const Case& c : cases) {
    auto sender = MakeSender();
    std::vector<Packets> fec = SendFrames(sender.get(), c.frames);
    ASSERT_EQ(fec.size(), c.fec.size());
    for (size_t i = 0; i < fec.size(); ++i)
      EXPECT_EQ(fec[i].size(), c.fec[i]) << "frame " << i;
  }
}

TEST_F(RsfecSenderTest, FecPacketsOwnTheirStream) {
  auto sender = MakeSender();
  std::vector<Packets> first = SendFrames(sender.get(), {10});
  ASSERT_EQ(first[0].size(), 3u);
  const uint16_t base = first[0][0]->SequenceNumber();
  EXPECT_GE(base, 1);
  EXPECT_LE(base, 32767);
  for (size_t i = 0; i < 3; ++i) {
    const RtpPacketToSend& fec = *first[0][i];
    EXPECT_EQ(fec.SequenceNumber(), static_cast<uint16_t>(base + i));
    EXPECT_EQ(fec.Ssrc(), kFecSsrc);
    EXPECT_EQ(fec.PayloadType(), kFecPayloadType);
    EXPECT_FALSE(fec.Marker());
    EXPECT_TRUE(fec.is_fec());
    // Header, 10 lengths, one block.
    EXPECT_EQ(fec.payload_size(), 16u + 20u + 1408u);
  }
  // Timestamps follow the clock, 90 per millisecond.
  const uint32_t first_timestamp = first[0][0]->Timestamp();
  clock_.AdvanceTimeMilliseconds(100);
  std::vector<Packets> second = SendFrames(sender.get(), {4});
  ASSERT_EQ(second[0].size(), 2u);
  EXPECT_EQ(second[0][0]->SequenceNumber(), static_cast<uint16_t>(base + 3));
  EXPECT_EQ(second[0][0]->Timestamp() - first_timestamp, 9000u);

  // A sender built from the state of this one continues its stream.
  auto next = MakeSender(sender->GetRtpState());
  std::vector<Packets> third = SendFrames(next.get(), {4});
  ASSERT_EQ(third[0].size(), 2u);
  EXPECT_EQ(third[0][0]->SequenceNumber(), static_cast<uint16_t>(base + 5));
  EXPECT_EQ(third[0][0]->Timestamp() - first_timestamp, 9000u);
}

TEST_F(RsfecSenderTest, KeepsOnlyBandwidthAndMidExtensions) {
  LogCapture log;
  auto sender =
      MakeSender(absl::nullopt, {{RtpExtension::kAbsSendTimeUri, 2},
                                 {RtpExtension::kVideoRotationUri, 13},
                                 {RtpExtension::kTimestampOffsetUri, 14}});
  EXPECT_EQ(log.Count("RSfecSender only supports RTP header extensions for "
                      "BWE and MID, so the extension "),
            1);
  std::vector<Packets> fec = SendFrames(sender.get(), {4});
  ASSERT_EQ(fec[0].size(), 2u);
  EXPECT_TRUE(fec[0][0]->HasRawExtension(2));
  EXPECT_TRUE(fec[0][0]->HasRawExtension(14));
  EXPECT_FALSE(fec[0][0]->HasRawExtension(13));
  EXPECT_GE(sender->MaxPacketOverhead(), 60u);
}

class RsfecReceiverTest : public RsfecSenderTest {
 protected:
  RSfecReceiver receiver_{&clock_, kFecSsrc, kMediaSsrc, &recovered_};
  RecordingReceiver recovered_;
};

// Losses in one group of 6 media packets with its 2 FEC packets: whatever
// 2 of the 8 are lost, the lost media come back exactly once each.
TEST_F(RsfecReceiverTest, RebuildsLostMediaOnce) {
  recovered_.echo_into = &receiver_;
  auto sender = MakeSender();
  std::vector<Packets> fec = SendFrames(sender.get(), {6});
  ASSERT_EQ(fec[0].size(), 2u);
  const std::vector<size_t> lost = {2, 4};
  for (size_t i = 0; i < sent_.size(); ++i) {
    if (std::find(lost.begin(), lost.end(), i) == lost.end())
      receiver_.OnRtpPacket(Received(*sent_[i]));
  }
  EXPECT_TRUE(recovered_.packets.empty());
  receiver_.OnRtpPacket(Received(*fec[0][0]));
  EXPECT_TRUE(recovered_.packets.empty());
  receiver_.OnRtpPacket(Received(*fec[0][1]));
  ASSERT_EQ(recovered_.packets.size(), 2u);
  EXPECT_EQ(recovered_.packets[0], Expected(*sent_[2]));
  EXPECT_EQ(recovered_.packets[1], Expected(*sent_[4]));
  EXPECT_EQ(receiver_.fec_packets_received(), 2);
}

// Padding that goes out with a media packet (its bit in byte 0, its bytes
// after the payload) is neither coded nor rebuilt, whether the padded
// packet is the lost one or one that arrives.
TEST_F(RsfecReceiverTest, PaddedMediaPacketsKeepTheCodeExact) {
  for (size_t lost : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE(lost);
    RecordingReceiver recovered;
    RSfecReceiver receiver(&clock_, kFecSsrc, kMediaSsrc, &recovered);
    auto sender = MakeSender();
    Packets frame;
    Packets fec;
    for (int i = 0; i < 4; ++i) {
      // Long payloads: a fault in byte 0 shows in the bytes at the start
      // of every sub-block.
      frame.push_back(media_.Next(i == 3, 1300 + 10 * i, i == 2 ? 37 : 0));
      sender->AddRtpPacketAndGenerateFec(*frame.back());
      if (sender->FecAvailable())
        fec = sender->GetFecPackets();
    }
    ASSERT_EQ(fec.size(), 2u);
    for (size_t i = 0; i < frame.size(); ++i) {
      if (i != lost)
        receiver.OnRtpPacket(Received(*frame[i]));
    }
    // Row 1 mixes the bytes of a block; the parity row would hide a
    // difference in byte 0.
    receiver.OnRtpPacket(Received(*fec[1]));
    ASSERT_EQ(recovered.packets.size(), 1u);
    EXPECT_EQ(recovered.packets[0], Expected(*frame[lost]));
  }
}

TEST_F(RsfecReceiverTest, IgnoresWhatIsNotItsStreams) {
  LogCapture log;
  auto short_fec = [&](size_t payload_size) {
    RtpPacketToSend packet(nullptr);
    packet.SetSsrc(kFecSsrc);
    packet.SetPayloadType(kFecPayloadType);
    packet.AllocatePayload(payload_size);
    return Received(packet);
  };
  receiver_.OnRtpPacket(short_fec(19));
  EXPECT_EQ(log.Count("Truncated RSFEC packet, discarding."), 1);
  EXPECT_EQ(receiver_.fec_packets_received(), 0);
  receiver_.OnRtpPacket(short_fec(20));
  EXPECT_EQ(log.Count("Truncated RSFEC packet, discarding."), 1);
  EXPECT_EQ(receiver_.fec_packets_received(), 1);

  // A third SSRC's FEC-sized packets never reach the coder.
  auto sender = MakeSender();
  std::vector<Packets> fec = SendFrames(sender.get(), {4});
  ASSERT_EQ(fec[0].size(), 2u);
  for (size_t i = 1; i < sent_.size(); ++i)
    receiver_.OnRtpPacket(Received(*sent_[i]));
  RtpPacketReceived stranger = Received(*fec[0][0]);
  RtpPacketToSend relabelled(*fec[0][0]);
  relabelled.SetSsrc(999);
  receiver_.OnRtpPacket(Received(relabelled));
  EXPECT_TRUE(recovered_.packets.empty());
  receiver_.OnRtpPacket(stranger);
  EXPECT_EQ(recovered_.packets.size(), 1u);
}

TEST_F(RsfecReceiverTest, LogsRecoveriesAtMostEveryTenSeconds) {
  LogCapture log;
  auto sender = MakeSender();
  for (int round = 0; round < 3; ++round) {
    sent_.clear();
    std::vector<Packets> fec = SendFrames(sender.get(), {4});
    for (size_t i = 1; i < sent_.size(); ++i)
      receiver_.OnRtpPacket(Received(*sent_[i]));
    receiver_.OnRtpPacket(Received(*fec[0][0]));
    clock_.AdvanceTimeMilliseconds(round == 0 ? 5000 : 6000);
  }
  EXPECT_EQ(recovered_.packets.size(), 3u);
  EXPECT_EQ(log.Count("Recovered media packet with SSRC: "), 2);
}

}  // namespace
}  // namespace rsfec_test
}  // namespace webrtc
