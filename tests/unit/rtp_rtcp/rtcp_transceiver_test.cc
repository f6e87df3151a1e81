/*
 * Connects RTCP endpoints by hand on one simulated clock, with no network. What an endpoint sends
 * lands in a CapturingTransport; the test passes those bytes to the other end's ReceivePacket, and
 * a RecordingObserver keeps the resulting callbacks. The clock moves only when a test advances it,
 * so path delay and holding time are exact and the round trips can be worked out. The media
 * fixture adds an endpoint that hears both audio and video, and its tests split captured compounds
 * into Parts to see which SSRC speaks for which medium.
 */
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"

#include <map>
#include <memory>
#include <vector>

#include "api/call/transport.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kSenderSsrc = 0xA0A0;
constexpr uint32_t kReceiverFeedbackSsrc = 0xB0B0;

// Copies RTCP packets into a list for the test to deliver or inspect. RTP is refused, as the
// fixtures feed media straight into the statistics.
class CapturingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override {
    return false;
  }
  bool SendRtcp(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
    return true;
  }
  // Returns the newest packet and drops the rest. At least one must have been captured, since
  // back() on an empty vector is undefined; callers first assert that a send succeeded.
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> last = packets.back();
    packets.clear();
    return last;
  }
  std::vector<std::vector<uint8_t>> packets;
};

// Keeps lists where the number or order of callbacks matters, and only the latest value for the
// loss fraction and the REMB bitrate.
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
  // Round trips measured as a receiver, kept apart from rtts, which arrive with report blocks.
  void OnReceiverRtt(int64_t rtt) override { receiver_rtts.push_back(rtt); }
  std::vector<int64_t> receiver_rtts;
  std::vector<std::vector<uint16_t>> nacks;
  std::vector<bool> key_frames;
  std::vector<int64_t> rtts;
  // -1 means no report block has arrived, as a real fraction is never negative.
  int fraction_lost = -1;
  int64_t remb_bps = 0;
};

// Lists the packet types of a compound in order, for example 200, 202 for a sender report followed
// by an SDES.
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

// What one RTCP packet of a compound says about itself.
struct Part {
  uint8_t type = 0;
  uint32_t sender_ssrc = 0;
  // The sources of its report blocks (SR, RR).
  std::vector<uint32_t> block_sources;
};

// Splits a compound into its packets, keeping for each the type, the leading SSRC and the sources
// of any report blocks.
std::vector<Part> Parts(const std::vector<uint8_t>& compound) {
  std::vector<Part> parts;
  const uint8_t* pos = compound.data();
  const uint8_t* end = pos + compound.size();
  while (pos < end) {
    rtcp::CommonHeader header;
    if (!header.Parse(pos, end - pos)) {
      ADD_FAILURE() << "broken compound packet";
      // The next position comes from the header, so after a failed parse there is nowhere to go on
      // from. The parts found so far are still returned.
      break;
    }
    Part part;
    part.type = header.type();
    // These four bytes are the sender's SSRC, or in an SDES the SSRC of its first chunk. A shorter
    // payload leaves 0.
    if (header.payload_size_bytes() >= 4) {
      const uint8_t* p = header.payload();
      // Network byte order: 0, 0, 0xB0, 0xB0 gives 0xB0B0. The first byte is widened to unsigned
      // before the shift, because a value of 0x80 or more moved up 24 bits does not fit a signed
      // int.
      part.sender_ssrc =
          (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    rtcp::SenderReport sr;
    rtcp::ReceiverReport rr;
    // Other packet types, such as SDES or XR, leave block_sources empty.
    if (sr.Parse(header)) {
      for (const rtcp::ReportBlock& block : sr.report_blocks())
        part.block_sources.push_back(block.source_ssrc());
    } else if (rr.Parse(header)) {
      for (const rtcp::ReportBlock& block : rr.report_blocks())
        part.block_sources.push_back(block.source_ssrc());
    }
    parts.push_back(part);
    pos = header.NextPacket();
  }
  return parts;
}

class RtcpTransceiverTest : public ::testing::Test {
 protected:
  // Starts the clock at 1000 seconds, given in microseconds. The two ends differ on purpose:
  // sender_ has an observer but no receive statistics, receiver_ has statistics but no observer.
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

  // Feeds packets straight to the shared statistics, bypassing the transceivers. Leaving out a
  // number stands for a loss, as in {1, 2, 4}; the clock does not move in between.
  void ReceiveMedia(const std::vector<uint16_t>& sequence_numbers,
                    uint32_t ssrc = kSenderSsrc) {
    for (uint16_t seq : sequence_numbers) {
      RtpPacketReceived packet;
      packet.SetSsrc(ssrc);
      packet.SetSequenceNumber(seq);
      statistics_->OnRtpPacket(packet);
    }
  }

  // The order of these members matters: the transceivers hold pointers to the clock, statistics,
  // transports and observer, so they come last and are destroyed first.
  SimulatedClock clock_;
  std::unique_ptr<ReceiveStatistics> statistics_;
  CapturingTransport sender_out_;
  CapturingTransport receiver_out_;
  RecordingObserver sender_observer_;
  std::unique_ptr<RtcpTransceiver> sender_;
  std::unique_ptr<RtcpTransceiver> receiver_;
};

TEST_F(RtcpTransceiverTest, MeasuresRoundTripFromEchoedSenderReports) {
  // Registers a sending stream, so that the compound starts with a sender report instead of a
  // receiver report.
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
  // The receiver sends nothing: its RR has a reference time (XR).
  EXPECT_THAT(Types(rr), ElementsAre(201, 202, 207));
  clock_.AdvanceTimeMilliseconds(20);  // on the way back
  ASSERT_TRUE(sender_->ReceivePacket(rr));
  ASSERT_EQ(1u, sender_observer_.rtts.size());
  // The sender report leaves at 0 and its echo returns at 50 ms; less the 30 ms held by the
  // receiver, that is 20. The margin of 1 allows for rounding of the time fields.
  EXPECT_NEAR(20, sender_observer_.rtts[0], 1);
  EXPECT_NEAR(20, sender_->rtt_ms(kSenderSsrc), 1);
  // One lost of four expected: 256 / 4 = 64.
  EXPECT_EQ(64, sender_observer_.fraction_lost);
  // -1 stands for no measurement.
  EXPECT_EQ(-1, sender_->rtt_ms(kSenderSsrc + 1));
}

// A receive-only end gets its round trip from the sender's answer to its
// receiver reference time (RFC 3611 4.4, 4.5).
TEST_F(RtcpTransceiverTest, ReceiveOnlyEndMeasuresRoundTripFromXr) {
  // This end is built here because the fixture's receiver_ has no observer. It borrows
  // receiver_out_, which receiver_ leaves unused in this test.
  RecordingObserver receiver_observer;
  RtcpTransceiver::Config config;
  config.clock = &clock_;
  config.outgoing_transport = &receiver_out_;
  config.receive_statistics = statistics_.get();
  config.observer = &receiver_observer;
  config.feedback_ssrc = kReceiverFeedbackSsrc;
  RtcpTransceiver receiver(config);
  sender_->SetSenderInfo(kSenderSsrc, 10, 12000, 90000,
                         clock_.TimeInMilliseconds(), 90000);
  ReceiveMedia({1, 2});

  ASSERT_TRUE(receiver.SendCompoundPacket());
  clock_.AdvanceTimeMilliseconds(15);  // on the way to the sender
  ASSERT_TRUE(sender_->ReceivePacket(receiver_out_.Take()));
  clock_.AdvanceTimeMilliseconds(40);  // held by the sender
  sender_->SetSenderInfo(kSenderSsrc, 11, 13000, 93000,
                         clock_.TimeInMilliseconds(), 90000);
  ASSERT_TRUE(sender_->SendCompoundPacket());
  const std::vector<uint8_t> sr = sender_out_.Take();
  // The extended report (207) appears because the sender now has a reference time to answer; in
  // the test above, before hearing from the receiver, it sent just 200 and 202.
  EXPECT_THAT(Types(sr), ElementsAre(200, 202, 207));
  clock_.AdvanceTimeMilliseconds(25);  // on the way back
  ASSERT_TRUE(receiver.ReceivePacket(sr));
  ASSERT_EQ(1u, receiver_observer.receiver_rtts.size());
  // The reference time leaves at 0 and the answer arrives at 80 ms; less the 40 ms held by the
  // sender, that leaves 15 + 25 = 40.
  EXPECT_NEAR(40, receiver_observer.receiver_rtts[0], 1);
  EXPECT_NEAR(40, receiver.receiver_rtt_ms(), 1);
  const RtcpTransceiver::ReceiverRttStats rtt = receiver.receiver_rtt_stats();
  EXPECT_EQ(1u, rtt.measurements);
  // With a single measurement the total equals the last value.
  EXPECT_EQ(rtt.last_ms, rtt.total_ms);
  // The sender's own counts from its report, for "remote-outbound-rtp".
  RtcpTransceiver::RemoteSenderStats remote;
  ASSERT_TRUE(receiver.GetRemoteSenderStats(kSenderSsrc, &remote));
  EXPECT_EQ(11u, remote.packets);
  EXPECT_EQ(13000u, remote.octets);
  EXPECT_EQ(1u, remote.reports_received);
  EXPECT_NE(0u, remote.ntp);
  EXPECT_FALSE(receiver.GetRemoteSenderStats(kSenderSsrc + 1, &remote));

  // An answer about an SSRC that is not ours measures nothing.
  rtcp::ExtendedReports foreign;
  foreign.SetSenderSsrc(kSenderSsrc);
  foreign.AddDlrr({0xDEAD, 0x12345678, 0});
  // The packet is well formed and so accepted; only the unchanged counts below show that its
  // answer was ignored.
  ASSERT_TRUE(receiver.ReceivePacket(foreign.Build()));
  EXPECT_EQ(1u, receiver_observer.receiver_rtts.size());
  EXPECT_EQ(1u, receiver.receiver_rtt_stats().measurements);
}

TEST_F(RtcpTransceiverTest, CarriesFeedbackMessages) {
  // Registers the stream that the feedback below is about.
  sender_->SetSenderInfo(kSenderSsrc, 1, 100, 0, 0, 90000);
  ASSERT_TRUE(receiver_->SendNack(kSenderSsrc, {5, 6, 30}));
  ASSERT_TRUE(receiver_->SendPli(kSenderSsrc));
  ASSERT_TRUE(receiver_->SendFir(kSenderSsrc));
  ASSERT_TRUE(receiver_->SendRemb(800000, {kSenderSsrc}));
  // An empty list is refused, and the single NACK counted below shows that nothing was sent for
  // it.
  EXPECT_FALSE(receiver_->SendNack(kSenderSsrc, {}));
  for (const auto& packet : receiver_out_.packets)
    ASSERT_TRUE(sender_->ReceivePacket(packet));
  ASSERT_EQ(1u, sender_observer_.nacks.size());
  EXPECT_THAT(sender_observer_.nacks[0], ElementsAre(5, 6, 30));
  // In sending order: false for the PLI, true for the FIR.
  EXPECT_THAT(sender_observer_.key_frames, ElementsAre(false, true));
  EXPECT_NEAR(800000, sender_observer_.remb_bps, 800000 / 1000);
}

TEST_F(RtcpTransceiverTest, IgnoresBrokenInputAndForeignBlocks) {
  sender_->SetSenderInfo(kSenderSsrc, 1, 100, 0, 0, 90000);
  const std::vector<uint8_t> garbage = {0x80, 201, 0, 9, 1, 2, 3};
  EXPECT_FALSE(sender_->ReceivePacket(garbage));
  const std::vector<uint8_t> rr_count_too_big = {0x81, 201, 0, 1, 0, 0, 0, 1};
  // The header is sound, so the packet is taken, but the report block it announces is not there.
  // Both packets count as malformed, though only the first makes ReceivePacket return false.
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

constexpr uint32_t kAudioSsrc = 0x100;
constexpr uint32_t kVideoSsrc = 0x200;
constexpr uint32_t kVideoLayer2Ssrc = 0x300;
constexpr uint32_t kRemoteAudioSsrc = 0x1000;
constexpr uint32_t kRemoteVideoSsrc = 0x2000;
// Differs from kReceiverFeedbackSsrc so that the SSRC alone shows which medium a packet left for.
constexpr uint32_t kAudioFeedbackSsrc = 0xC0C0;

// The receiving side with streams of both media, heard from both.
class RtcpTransceiverMediaTest : public RtcpTransceiverTest {
 protected:
  // Shares the base fixture's clock and statistics but sends to its own transport, so out_ holds
  // nothing from the other two ends.
  RtcpTransceiverMediaTest() {
    RtcpTransceiver::Config config;
    config.clock = &clock_;
    config.outgoing_transport = &out_;
    config.receive_statistics = statistics_.get();
    config.feedback_ssrc = kReceiverFeedbackSsrc;
    config.audio_feedback_ssrc = kAudioFeedbackSsrc;
    config.cname = "both";
    both_ = std::make_unique<RtcpTransceiver>(config);
    // ReceiveMedia passes no medium, so this map is what ties each remote SSRC to audio or video.
    both_->SetRemoteSsrcKinds({{kRemoteAudioSsrc, RtcpMediaKind::kAudio},
                               {kRemoteVideoSsrc, RtcpMediaKind::kVideo}});
    ReceiveMedia({1, 2, 3}, kRemoteAudioSsrc);
    ReceiveMedia({7, 8}, kRemoteVideoSsrc);
  }

  // Marks a stream as sending at the current time. Nothing goes out until a report or feedback is
  // sent.
  void Send(uint32_t ssrc, RtcpMediaKind kind) {
    both_->SetSenderInfo(ssrc, 5, 500, 1234, clock_.TimeInMilliseconds(),
                         kind == RtcpMediaKind::kAudio ? 48000 : 90000, kind);
  }

  // Sender SSRC -> the packets of the compound it leads.
  std::map<uint32_t, std::vector<Part>> Reports() {
    // Feedback captured earlier would otherwise be taken for reports.
    out_.packets.clear();
    EXPECT_TRUE(both_->SendCompoundPacket());
    std::map<uint32_t, std::vector<Part>> reports;
    for (const auto& packet : out_.packets) {
      std::vector<Part> parts = Parts(packet);
      EXPECT_FALSE(parts.empty());
      if (!parts.empty())
        reports[parts[0].sender_ssrc] = parts;
    }
    // Two compounds led by the same SSRC would overwrite each other in the map, and the differing
    // sizes reveal it.
    EXPECT_EQ(reports.size(), out_.packets.size()) << "one compound each";
    return reports;
  }

  CapturingTransport out_;
  std::unique_ptr<RtcpTransceiver> both_;
};

// Every stream of ours that sends has an SR of its own, in its own compound
// packet with its CNAME; the report blocks go with the first SR of the
// medium they are about.
TEST_F(RtcpTransceiverMediaTest, EverySendingStreamReports) {
  // Registered with the highest SSRC first, so the checks below show that the video blocks go with
  // the lower video SSRC and not with the stream registered first.
  Send(kVideoLayer2Ssrc, RtcpMediaKind::kVideo);
  Send(kVideoSsrc, RtcpMediaKind::kVideo);
  Send(kAudioSsrc, RtcpMediaKind::kAudio);
  std::map<uint32_t, std::vector<Part>> reports = Reports();
  ASSERT_EQ(3u, reports.size());
  for (uint32_t ssrc : {kAudioSsrc, kVideoSsrc, kVideoLayer2Ssrc}) {
    const std::vector<Part>& parts = reports[ssrc];
    ASSERT_EQ(2u, parts.size()) << ssrc;
    EXPECT_EQ(200, parts[0].type);
    EXPECT_EQ(202, parts[1].type);
    EXPECT_EQ(ssrc, parts[1].sender_ssrc);  // the SDES chunk
    EXPECT_EQ(1u, both_->sender_reports_sent(ssrc));
  }
  EXPECT_THAT(reports[kAudioSsrc][0].block_sources,
              ElementsAre(kRemoteAudioSsrc));
  EXPECT_THAT(reports[kVideoSsrc][0].block_sources,
              ElementsAre(kRemoteVideoSsrc));
  EXPECT_TRUE(reports[kVideoLayer2Ssrc][0].block_sources.empty());

  // Audio stops: it no longer reports, and its medium's blocks come in an
  // RR from the receive-only SSRC.
  clock_.AdvanceTimeMilliseconds(3000);
  // Only this stream is refreshed. Audio and the second video layer have both been quiet for 3000
  // ms, which leaves two compounds: this stream's SR and the RR for audio.
  Send(kVideoSsrc, RtcpMediaKind::kVideo);
  reports = Reports();
  ASSERT_EQ(2u, reports.size());
  ASSERT_EQ(1u, reports.count(kVideoSsrc));
  ASSERT_EQ(1u, reports.count(kAudioFeedbackSsrc));
  EXPECT_EQ(201, reports[kAudioFeedbackSsrc][0].type);
  // The count outlives the stream's activity and stays at the one report sent before.
  EXPECT_EQ(1u, both_->sender_reports_sent(kAudioSsrc));
  EXPECT_EQ(2u, both_->sender_reports_sent(kVideoSsrc));
}

// Feedback about a remote stream leaves from an SSRC of its medium, in
// whichever order our SSRCs sort; with none of that medium sending, from
// the medium's receive-only SSRC.
TEST_F(RtcpTransceiverMediaTest, FeedbackLeavesFromTheSameMedium) {
  struct Case {
    const char* name;
    uint32_t audio;  // 0: no audio sent
    uint32_t video;  // 0: no video sent
    uint32_t expected_video_feedback;
    uint32_t expected_audio_feedback;
  };
  const Case cases[] = {
      {"audio lower", 0x10, 0x20, 0x20, 0x10},
      {"video lower", 0x20, 0x10, 0x10, 0x20},
      {"audio only", 0x10, 0, kReceiverFeedbackSsrc, 0x10},
      {"video only", 0, 0x10, 0x10, kAudioFeedbackSsrc},
      {"receive only", 0, 0, kReceiverFeedbackSsrc, kAudioFeedbackSsrc},
  };
  // Starts above the numbers the constructor fed in, 1 to 3 and 7 to 8, and grows by one per case,
  // so each packet is new to the statistics.
  uint16_t seq = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Blocks are about sources heard since the last report.
    ReceiveMedia({seq}, kRemoteAudioSsrc);
    ReceiveMedia({seq++}, kRemoteVideoSsrc);
    // Clears what the previous case registered. On the first pass neither SSRC exists, so removing
    // an unknown one has to be accepted.
    both_->RemoveSender(0x10);
    both_->RemoveSender(0x20);
    if (c.audio)
      Send(c.audio, RtcpMediaKind::kAudio);
    if (c.video)
      Send(c.video, RtcpMediaKind::kVideo);
    out_.packets.clear();
    ASSERT_TRUE(both_->SendPli(kRemoteVideoSsrc));
    ASSERT_TRUE(both_->SendFir(kRemoteVideoSsrc));
    ASSERT_TRUE(both_->SendNack(kRemoteVideoSsrc, {7}));
    ASSERT_TRUE(both_->SendRemb(500000, {kRemoteVideoSsrc}));
    ASSERT_TRUE(both_->SendNack(kRemoteAudioSsrc, {2}));
    ASSERT_EQ(5u, out_.packets.size());
    // The packets lie in call order: 0 to 3 are the PLI, FIR, NACK and REMB about video, and 4 is
    // the NACK about audio.
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(c.expected_video_feedback,
                Parts(out_.packets[i])[0].sender_ssrc);
    EXPECT_EQ(c.expected_audio_feedback, Parts(out_.packets[4])[0].sender_ssrc);

    std::map<uint32_t, std::vector<Part>> reports = Reports();
    // Checked before indexing: operator[] would insert an empty list for a missing SSRC, and
    // taking its first part would read past the end.
    ASSERT_EQ(1u, reports.count(c.expected_video_feedback));
    ASSERT_EQ(1u, reports.count(c.expected_audio_feedback));
    EXPECT_THAT(reports[c.expected_video_feedback][0].block_sources,
                ElementsAre(kRemoteVideoSsrc));
    EXPECT_THAT(reports[c.expected_audio_feedback][0].block_sources,
                ElementsAre(kRemoteAudioSsrc));
  }

  // A video SSRC our description announces speaks for video before it
  // sends anything.
  both_->RemoveSender(0x10);
  both_->RemoveSender(0x20);
  both_->SetLocalSsrcKinds({{0x30, RtcpMediaKind::kVideo}});
  out_.packets.clear();
  ASSERT_TRUE(both_->SendPli(kRemoteVideoSsrc));
  ASSERT_TRUE(both_->SendPli(kRemoteAudioSsrc));
  ASSERT_EQ(2u, out_.packets.size());
  EXPECT_EQ(0x30u, Parts(out_.packets[0])[0].sender_ssrc);
  // Only a video SSRC was announced, so audio still falls back to its receive-only SSRC.
  EXPECT_EQ(kAudioFeedbackSsrc, Parts(out_.packets[1])[0].sender_ssrc);
  std::map<uint32_t, std::vector<Part>> reports = Reports();
  ASSERT_EQ(1u, reports.count(0x30));
  EXPECT_EQ(201, reports[0x30][0].type);  // an RR: it has not sent
}

// A far end may name any SSRC as the sender of its feedback (RFC 4585
// 6.1): the media source decides which of our streams it is about.
TEST_F(RtcpTransceiverTest, KeyFrameRequestsFollowTheMediaSource) {
  sender_->SetSenderInfo(kSenderSsrc, 1, 100, 0, 0, 90000);
  // Tries zero, an unrelated SSRC, the stream's own and the largest value, while the media source
  // stays the same.
  for (uint32_t sender : {0u, 1u, kSenderSsrc, 0xFFFFFFFFu}) {
    rtcp::Pli pli;
    pli.SetSenderSsrc(sender);
    pli.SetMediaSsrc(kSenderSsrc);
    ASSERT_TRUE(sender_->ReceivePacket(pli.Build()));
  }
  // The clock stands still throughout, so this also shows that requests arriving together are
  // passed on one by one and not merged.
  EXPECT_EQ(4u, sender_observer_.key_frames.size());
}

}  // namespace
}  // namespace webrtc
