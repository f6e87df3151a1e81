// The forwarder's books: which senders of an offer become which tracks,
// what a subscriber is told of them, and what goes when tracks, legs and
// subscriptions end. The legs are real but nothing connects to them.
#include "tools/localroom/media/media_forwarder.h"

#include <json/json.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/rtc_certificate.h"

namespace zelvo {
namespace localroom {
namespace {

// The forwarder requires a listener, but these tests read its state through return values and
// queries, so each event is ignored.
class NoEvents : public MediaForwarder::Listener {
 public:
  void OnLegConnected(const std::string&) override {}
  void OnLegLost(const std::string&) override {}
  void OnLayerSwitched(const std::string&,
                       const std::string&,
                       const std::string&) override {}
};

// The second msid word is the name PublishTrack looks a sender up by, such as "a1". The cname is
// what a subscriber is later told under "rtcp".
std::string SsrcLines(uint32_t ssrc, const std::string& track) {
  const std::string id = std::to_string(ssrc);
  return "a=ssrc:" + id + " cname:alice\r\na=ssrc:" + id +
         " msid:LocalStream " + track + "\r\n";
}

// The kind is used as the mid too, so it has to be one of the names on the offer's BUNDLE line.
// The caller appends the rtpmap and SSRC lines, which belong to the section opened last.
std::string Section(const std::string& kind,
                    const std::string& formats,
                    const std::string& fingerprint) {
  return "m=" + kind + " 9 UDP/TLS/RTP/SAVPF " + formats +
         "\r\nc=IN IP4 0.0.0.0\r\n"
         "a=ice-ufrag:abcd\r\na=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
         "a=fingerprint:sha-256 " +
         fingerprint + "\r\na=setup:actpass\r\na=mid:" + kind +
         "\r\na=sendonly\r\na=rtcp-mux\r\n";
}

// An audio sender "a1", a three-layer simulcast video sender "v1" with RTX,
// and a single video sender "v2" with RTX and RS-FEC.
std::string PublisherOffer() {
  // Both sections carry the same fingerprint because they are bundled on one transport.
  const std::string fingerprint =
      rtc::RTCCertificate::Generate()->fingerprint();
  std::string sdp =
      "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
      "a=group:BUNDLE audio video\r\na=msid-semantic: WMS LocalStream\r\n";
  sdp += Section("audio", "111", fingerprint) +
         "a=rtpmap:111 opus/48000/2\r\n" + SsrcLines(10, "a1");
  sdp += Section("video", "96 97 109", fingerprint) +
         "a=rtpmap:96 H264/90000\r\na=rtpmap:97 rtx/90000\r\n"
         "a=rtpmap:109 rsfec-01/90000\r\na=fmtp:97 apt=96\r\n"
         "a=ssrc-group:SIM 100 200 300\r\n"
         "a=ssrc-group:FID 100 101\r\na=ssrc-group:FID 200 201\r\n"
         "a=ssrc-group:FID 300 301\r\n";
  // The RTX SSRCs name the track as well, so all six belong to the one sender "v1".
  for (uint32_t ssrc : {100, 101, 200, 201, 300, 301})
    sdp += SsrcLines(ssrc, "v1");
  // Without a SIM group this sender has a single layer: 500, repaired by RTX on 501 and FEC on
  // 502.
  sdp += "a=ssrc-group:FID 500 501\r\na=ssrc-group:FEC-FR 500 502\r\n";
  for (uint32_t ssrc : {500, 501, 502})
    sdp += SsrcLines(ssrc, "v2");
  return sdp;
}

class MediaForwarderBooksTest : public ::testing::Test {
 protected:
  // The order matters: a leg must exist before it takes an offer, and the offer must be known
  // before its senders can be published. The checks are EXPECT because gtest's ASSERT macros can't
  // be used in a constructor.
  MediaForwarderBooksTest() : forwarder_(MediaForwarder::Options(), &events_) {
    EXPECT_TRUE(
        forwarder_.CreateLeg("pub", "room", "alice", true, "forceUdp", {}));
    EXPECT_TRUE(forwarder_.SetPublisherOffer("pub", PublisherOffer()));
    EXPECT_TRUE(forwarder_.PublishTrack("pub", "ta", "a1", "audio"));
    EXPECT_TRUE(forwarder_.PublishTrack("pub", "tv", "v1", "video"));
    EXPECT_TRUE(forwarder_.PublishTrack("pub", "ts", "v2", "video"));
    EXPECT_TRUE(
        forwarder_.CreateLeg("sub", "room", "bob", false, "forceUdp", {}));
  }

  // Declared before the forwarder, which is given its address, so that it is built first and
  // destroyed last.
  NoEvents events_;
  MediaForwarder forwarder_;
};

TEST_F(MediaForwarderBooksTest, TracksTakeTheirSendersLayers) {
  // The count follows the SIM group: 100, 200 and 300 make three layers for "tv", while the RTX
  // and FEC SSRCs add none.
  EXPECT_EQ(1, forwarder_.LayerCount("ta"));
  EXPECT_EQ(3, forwarder_.LayerCount("tv"));
  EXPECT_EQ(1, forwarder_.LayerCount("ts"));
  // Every video sender is taken, and so is every track id.
  EXPECT_FALSE(forwarder_.PublishTrack("pub", "tx", "v3", "video"));
  EXPECT_FALSE(forwarder_.PublishTrack("pub", "ta", "a1", "audio"));
  // Only a publishing leg publishes, from an offer that parses.
  EXPECT_FALSE(forwarder_.SetPublisherOffer("sub", PublisherOffer()));
  // The leg is a publishing one here, so the text alone causes the refusal.
  EXPECT_FALSE(forwarder_.SetPublisherOffer("pub", "v=0\r\nnonsense"));
}

TEST_F(MediaForwarderBooksTest, SubscribersAreToldTheStreamTheyGet) {
  Json::Value single;
  ASSERT_TRUE(forwarder_.Subscribe("sub", "ts", "high", &single));
  // One stream keeps its SSRCs, RS-FEC included.
  const Json::Value& encoding = single["encodings"][0];
  EXPECT_EQ(500u, encoding["ssrc"].asUInt());
  EXPECT_EQ(501u, encoding["rtx"]["ssrc"].asUInt());
  EXPECT_EQ(502u, encoding["rsfec-01"]["ssrc"].asUInt());
  EXPECT_EQ("alice", single["rtcp"]["cname"].asString());

  Json::Value layered;
  ASSERT_TRUE(forwarder_.Subscribe("sub", "tv", "low", &layered));
  const Json::Value& merged = layered["encodings"][0];
  // The subscriber sees one stream whichever layer feeds it, so its SSRC must be none of the three
  // sources.
  for (uint32_t source : {100u, 200u, 300u})
    EXPECT_NE(source, merged["ssrc"].asUInt());
  EXPECT_NE(0u, merged["rtx"]["ssrc"].asUInt());
  EXPECT_FALSE(merged.isMember("rsfec-01"));
  // -1 means subscribed with no layer forwarded yet, as no media flows here. -2, in the next test,
  // means there is no subscription.
  EXPECT_EQ(-1, forwarder_.ForwardedLayer("sub", "tv"));
  EXPECT_TRUE(forwarder_.SetProfile("sub", "tv", "medium"));

  // Subscribing again with another profile succeeds and gives the same encodings, so the SSRCs the
  // subscriber already knows stay valid.
  Json::Value again;
  ASSERT_TRUE(forwarder_.Subscribe("sub", "tv", "high", &again));
  EXPECT_EQ(layered["encodings"], again["encodings"]);

  EXPECT_FALSE(forwarder_.Subscribe("sub", "nothing", "high", nullptr));
  // The track exists, but a publishing leg can't subscribe, not even to its own track.
  EXPECT_FALSE(forwarder_.Subscribe("pub", "ta", "high", nullptr));
  // The track exists here too, but "sub" has not subscribed to it.
  EXPECT_FALSE(forwarder_.SetProfile("sub", "ta", "low"));
  EXPECT_FALSE(forwarder_.SetProfile("sub", "nothing", "low"));
}

TEST_F(MediaForwarderBooksTest, EndingTracksAndLegsEndTheirSubscriptions) {
  // The result pointer may be null when the caller doesn't need the stream's description.
  for (const char* track : {"ta", "tv", "ts"})
    ASSERT_TRUE(forwarder_.Subscribe("sub", track, "high", nullptr));
  // This ends one leg's subscription only; the track stays published for others.
  forwarder_.Unsubscribe("sub", "ta");
  EXPECT_EQ(-2, forwarder_.ForwardedLayer("sub", "ta"));
  EXPECT_TRUE(forwarder_.HasTrack("ta"));

  forwarder_.UnpublishTrack("tv");
  EXPECT_FALSE(forwarder_.HasTrack("tv"));
  EXPECT_EQ(-2, forwarder_.ForwardedLayer("sub", "tv"));
  // Its sender is free again.
  EXPECT_TRUE(forwarder_.PublishTrack("pub", "tv2", "v1", "video"));

  // "ts" was never unpublished, so closing its publisher has to remove the track and the
  // subscription to it. The subscriber's own leg stays open.
  forwarder_.CloseLeg("pub");
  EXPECT_FALSE(forwarder_.HasLeg("pub"));
  EXPECT_FALSE(forwarder_.HasTrack("ts"));
  EXPECT_EQ(-2, forwarder_.ForwardedLayer("sub", "ts"));
  EXPECT_TRUE(forwarder_.LegsOf("alice").empty());
  EXPECT_EQ(std::vector<std::string>{"sub"}, forwarder_.LegsOf("bob"));
  forwarder_.CloseLeg("sub");
  // The second call finds no such leg and must change nothing.
  forwarder_.CloseLeg("sub");
  EXPECT_FALSE(forwarder_.HasLeg("sub"));
}

TEST(MediaForwarderLegTest, CandidatesFollowTheTransportPolicy) {
  // An empty policy gives the same candidates as "forceUdp". Each case expects at least one
  // protocol, so an empty candidate list fails as well.
  struct Case {
    const char* policy;
    bool udp;
    bool tcp;
  } cases[] = {{"forceUdp", true, false},
               {"forceTcp", false, true},
               {"preferUdp", true, true},
               {"", true, false}};
  NoEvents events;
  MediaForwarder forwarder(MediaForwarder::Options(), &events);
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    Json::Value ice, candidates, dtls;
    // The id serves as the user's name too. The counter keeps ids apart, and "leg0" is tried a
    // second time at the end.
    const std::string leg = "leg" + std::to_string(index++);
    ASSERT_TRUE(forwarder.CreateLeg(leg, "room", leg, false, c.policy,
                                    {&ice, &candidates, &dtls}));
    bool udp = false;
    bool tcp = false;
    for (const Json::Value& candidate : candidates) {
      EXPECT_EQ("127.0.0.1", candidate["ip"].asString());
      EXPECT_EQ("host", candidate["type"].asString());
      udp |= candidate["protocol"].asString() == "udp";
      tcp |= candidate["protocol"].asString() == "tcp";
    }
    EXPECT_EQ(c.udp, udp);
    EXPECT_EQ(c.tcp, tcp);
    EXPECT_TRUE(ice["iceLite"].asBool());
    EXPECT_EQ("client", dtls["role"].asString());
    // A SHA-256 digest has 32 bytes: 64 hex digits and 31 colons between the pairs make 95
    // characters.
    EXPECT_EQ(95u, dtls["fingerprints"][0]["value"].asString().size());
  }
  // Leg ids are unique.
  EXPECT_FALSE(forwarder.CreateLeg("leg0", "room", "x", false, "", {}));
}

}  // namespace
}  // namespace localroom
}  // namespace zelvo
