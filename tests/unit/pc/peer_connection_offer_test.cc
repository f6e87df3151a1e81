#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "call/rtp_packet_sink_interface.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "pc/peer_connection_factory.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

// Offers in the forms other stacks write (max-bundle with a bundle-only
// section, no BUNDLE at all), answered by a kit peer and connected to a kit
// peer standing in for the other stack's transport; and the connection state
// a kit peer reports over a connection's life.
namespace webrtc {
namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using State = PeerConnectionInterface::PeerConnectionState;

class PacketSink : public RtpPacketSinkInterface {
 public:
  void OnRtpPacket(const RtpPacketReceived& packet) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    received_.Set();
  }
  bool Wait() { return received_.Wait(kWaitMs); }

 private:
  std::mutex mutex_;
  int count_ = 0;
  rtc::Event received_{false, false};
};

// Sends from `from` on `ssrc` until `to`'s sink for it has seen a packet.
bool Delivers(TestPeer* from, TestPeer* to, uint32_t ssrc) {
  PacketSink sink;
  if (!to->impl()->rtp_demuxer()->AddSink(ssrc, &sink))
    return false;
  bool delivered = false;
  for (uint16_t seq = 1; seq < 20 && !delivered; ++seq) {
    from->impl()->SendRtpPacket(MakeRtp(ssrc, seq));
    delivered = sink.Wait();
  }
  to->impl()->rtp_demuxer()->RemoveSink(&sink);
  return delivered;
}

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(ZV_PC_FIXTURES) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The value of the first "a=<name>:" line.
std::string Attribute(const std::string& text, const std::string& name) {
  const std::string prefix = "a=" + name + ":";
  for (const std::string& line : Lines(text)) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      return line.substr(prefix.size());
  }
  return "";
}

// The session part, then one text per m-section.
std::vector<std::string> Sections(const std::string& text) {
  std::vector<std::string> sections(1);
  for (const std::string& line : Lines(text)) {
    if (line.compare(0, 2, "m=") == 0)
      sections.emplace_back();
    sections.back() += line + "\r\n";
  }
  return sections;
}

// The fixture with the stand-in peer's credentials, fingerprint and
// candidates: an offer the stand-in's own transport can answer to.
std::string RenderOffer(const std::string& fixture, TestPeer* stand_in) {
  const std::string local = stand_in->LocalText();
  std::string candidates;
  for (const std::string& line : Lines(Sections(local)[1])) {
    if (line.compare(0, 12, "a=candidate:") == 0)
      candidates += (candidates.empty() ? "" : "\r\n") + line;
  }
  const std::string fingerprint = Attribute(local, "fingerprint");
  const std::map<std::string, std::string> values = {
      {"{{UFRAG}}", Attribute(local, "ice-ufrag")},
      {"{{PWD}}", Attribute(local, "ice-pwd")},
      {"{{FINGERPRINT}}", fingerprint.substr(fingerprint.find(' ') + 1)},
      {"{{CANDIDATES}}", candidates},
      {"{{SECOND_UFRAG}}", "x9Qm"},
      {"{{SECOND_PWD}}", "TnT6Qh2rfFuV1IzVsvBgy3cs"}};
  std::string text;
  for (std::string line : Lines(fixture)) {
    for (const auto& value : values) {
      const size_t at = line.find(value.first);
      if (at != std::string::npos)
        line.replace(at, value.first.size(), value.second);
    }
    text += line + "\r\n";
  }
  return text;
}

std::unique_ptr<SessionDescriptionInterface> Parse(const std::string& type,
                                                   const std::string& text) {
  std::string error;
  std::unique_ptr<SessionDescriptionInterface> desc =
      ParseDescription(type, text, &error);
  EXPECT_TRUE(desc) << error;
  return desc;
}

class PeerConnectionOfferTest : public ::testing::Test {
 protected:
  PeerConnectionOfferTest()
      : factory_(CreatePeerConnectionFactory(nullptr, nullptr, nullptr)) {}

  // The stand-in applies its own offer (so that it gathers), the kit peer
  // answers the fixture rendered with the stand-in's transport, and the
  // stand-in applies that answer. Returns the answer's text.
  std::string AnswerFixture(const std::string& fixture) {
    stand_in_.AddLocalTracks("stand-in-audio", "stand-in-video");
    kit_.AddLocalTracks("kit-audio", "kit-video");
    EXPECT_TRUE(stand_in_.SetLocal(stand_in_.CreateOffer()));
    std::string error;
    EXPECT_TRUE(kit_.SetRemote(
        Parse("offer", RenderOffer(ReadFixture(fixture), &stand_in_)), &error))
        << error;
    EXPECT_TRUE(kit_.SetLocal(kit_.CreateAnswer(), &error)) << error;
    const std::string answer = kit_.LocalText();
    EXPECT_TRUE(stand_in_.SetRemote(Parse("answer", answer), &error)) << error;
    return answer;
  }

  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  TestPeer stand_in_{factory_};
  TestPeer kit_{factory_};
};

TEST_F(PeerConnectionOfferTest, BundleOnlySectionIsAnsweredInTheGroup) {
  const std::string answer = AnswerFixture("max_bundle_offer.sdp");
  const std::vector<std::string> sections = Sections(answer);
  ASSERT_EQ(3u, sections.size()) << answer;
  EXPECT_EQ("BUNDLE video0 audio1", Attribute(sections[0], "group"));
  const std::string& audio = sections[2];
  EXPECT_EQ(0u, audio.find("m=audio 9 UDP/TLS/RTP/SAVPF 109")) << audio;
  EXPECT_EQ(std::string::npos, audio.find("a=bundle-only"));
  EXPECT_NE(std::string::npos, audio.find("a=sendrecv"));
  // The bundle-only section names no transport: it takes the tagged one's.
  EXPECT_EQ("active", Attribute(audio, "setup"));
  EXPECT_EQ(Attribute(sections[1], "ice-ufrag"), Attribute(audio, "ice-ufrag"));
  // Opus feedback the kit does not do is left out of the answer.
  EXPECT_EQ(std::string::npos, audio.find("a=rtcp-fb:109"));
  EXPECT_THAT(kit_.added_tracks(),
              UnorderedElementsAre("peer-audio", "peer-video"));

  ASSERT_TRUE(kit_.WaitConnected());
  ASSERT_TRUE(stand_in_.WaitConnected());
  // Media both ways, audio included.
  EXPECT_TRUE(Delivers(&stand_in_, &kit_, 3003));
  EXPECT_TRUE(Delivers(&stand_in_, &kit_, 3001));
  EXPECT_TRUE(
      Delivers(&kit_, &stand_in_, FindSender(kit_.pc(), "kit-audio")->ssrc()));
  EXPECT_TRUE(
      Delivers(&kit_, &stand_in_, FindSender(kit_.pc(), "kit-video")->ssrc()));
}

TEST_F(PeerConnectionOfferTest, OfferWithoutBundleIsAnsweredOnOneTransport) {
  const std::string answer = AnswerFixture("no_bundle_offer.sdp");
  const std::vector<std::string> sections = Sections(answer);
  ASSERT_EQ(3u, sections.size()) << answer;
  EXPECT_EQ("", Attribute(sections[0], "group"));
  // The first section keeps the one transport; the second would need its
  // own and is rejected, with nothing of a transport in it.
  const std::string& audio = sections[1];
  const std::string& video = sections[2];
  EXPECT_EQ(0u, audio.find("m=audio 9 UDP/TLS/RTP/SAVPF 111")) << audio;
  EXPECT_EQ(0u, video.find("m=video 0 ")) << video;
  EXPECT_NE(std::string::npos, audio.find("a=candidate:"));
  EXPECT_EQ(std::string::npos, video.find("a=candidate:"));
  EXPECT_EQ("active", Attribute(audio, "setup"));
  // The track of the rejected section goes again with the answer.
  EXPECT_THAT(kit_.added_tracks(),
              UnorderedElementsAre("peer-audio", "peer-video"));
  EXPECT_THAT(kit_.removed_tracks(), ElementsAre("peer-video"));
  ASSERT_EQ(1u, kit_.pc()->GetReceivers().size());
  EXPECT_EQ("peer-audio", kit_.pc()->GetReceivers()[0]->track()->id());

  ASSERT_TRUE(kit_.WaitConnected());
  ASSERT_TRUE(stand_in_.WaitConnected());
  EXPECT_TRUE(Delivers(&stand_in_, &kit_, 4001));
  EXPECT_TRUE(
      Delivers(&kit_, &stand_in_, FindSender(kit_.pc(), "kit-audio")->ssrc()));
  const auto states = stand_in_.ice_states();
  EXPECT_EQ(states.end(),
            std::find(states.begin(), states.end(),
                      PeerConnectionInterface::kIceConnectionFailed));
}

TEST(PeerConnectionStateTest, FollowsConnectVanishedPeerAndClose) {
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  TestPeer a(factory);
  auto b = std::make_unique<TestPeer>(factory);
  a.AddLocalTracks("a-audio", "a-video");
  EXPECT_EQ(PeerConnectionInterface::kStable, a.pc()->signaling_state());
  ASSERT_TRUE(Negotiate(&a, b.get()));
  ASSERT_TRUE(a.WaitConnectionState(State::kConnected, kWaitMs));
  ASSERT_TRUE(b->WaitConnectionState(State::kConnected, kWaitMs));
  EXPECT_THAT(a.connection_states(),
              ElementsAre(State::kConnecting, State::kConnected));
  EXPECT_THAT(b->connection_states(),
              ElementsAre(State::kConnecting, State::kConnected));

  // B goes away: A notices once its consent checks stop being answered.
  b->pc()->Close();
  EXPECT_THAT(
      b->connection_states(),
      ElementsAre(State::kConnecting, State::kConnected, State::kClosed));
  b.reset();
  ASSERT_TRUE(a.WaitConnectionState(State::kDisconnected, 30000));
  a.pc()->Close();
  EXPECT_THAT(a.connection_states(),
              ElementsAre(State::kConnecting, State::kConnected,
                          State::kDisconnected, State::kClosed));
}

}  // namespace
}  // namespace test
}  // namespace webrtc
