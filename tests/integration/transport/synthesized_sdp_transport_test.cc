// The kit's connections against a server-side transport (ice-lite, the
// server's DTLS role) whose descriptions are synthesised from the server's
// JSON as the signalling client does it: the publishing answer and the
// subscribing offer must connect and carry SRTP.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "call/rtp_packet_sink_interface.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "pc/dtls_srtp_transport.h"
#include "pc/peer_connection_factory.h"
#include "pc/session_description.h"
#include "src/signal/sdp_synthesis.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

// The opus entry's payload type 111 is also the one Rtp() stamps on its packets, so the two change
// together.
constexpr char kRtpCaps[] = R"({
  "codecs": [
    {"kind": "audio", "name": "opus", "clockRate": 48000, "channels": 2,
     "sendPayloadType": 111, "recvPayloadType": 111,
     "parameters": {"minptime": 10, "useinbandfec": 1}},
    {"kind": "video", "name": "H264", "clockRate": 90000,
     "sendPayloadType": 96, "recvPayloadType": 96,
     "sendRtxPayloadType": 97, "recvRtxPayloadType": 97,
     "parameters": {"packetization-mode": 1, "profile-level-id": "42e01f"},
     "rtcpFeedback": [{"type": "nack"}, {"type": "nack", "parameter": "pli"}]}
  ]
})";

// The media forwarder's end of one connection.
class ServerEnd {
 public:
  // The role is the server's own side of the DTLS handshake. The packet callback is installed
  // before Start(), so the count misses nothing that arrives early.
  explicit ServerEnd(cricket::SslRole role)
      : certificate_(rtc::RTCCertificate::Generate()),
        transport_(Config(), certificate_),
        role_(role) {
    transport_.SetRtpPacketCallback(
        [this](rtc::ArrayView<const uint8_t> packet, int64_t) {
          // The count is raised from the transport's callback and read by the test through
          // rtp_received(), so both take the lock.
          std::lock_guard<std::mutex> lock(mutex_);
          ++rtp_received_;
        });
    EXPECT_TRUE(transport_.Start());
  }
  // Stopping here, in the destructor's body, comes before any member is destroyed. The callback
  // uses mutex_ and rtp_received_, which are declared after transport_ and so are destroyed before
  // it.
  ~ServerEnd() { transport_.Stop(); }

  // Static because the constructor calls it while the members are still being initialised. A lite
  // agent facing a full one takes the controlled role, and the loopback address keeps the traffic
  // on this machine.
  static cricket::IceConfig Config() {
    cricket::IceConfig config;
    config.role = cricket::IceRole::kControlled;
    config.lite = true;
    config.local_addresses = {"127.0.0.1"};
    return config;
  }

  // Builds the server's JSON from the running transport's credentials and candidates. The tests
  // pass true to get an answer for a publisher and false to get an offer for a subscriber.
  zelvo::SdpSynthesisInput Input(bool publisher) {
    zelvo::SdpSynthesisInput input;
    input.publisher = publisher;
    input.rtpcaps = kRtpCaps;
    const cricket::IceParameters ice = transport_.local_ice_parameters();
    input.ice_parameters = "{\"usernameFragment\": \"" + ice.ufrag +
                           "\", \"password\": \"" + ice.pwd +
                           "\", \"iceLite\": true}";
    std::string candidates = "[";
    for (const auto& candidate : transport_.local_candidates()) {
      if (candidate.protocol != "udp")
        continue;
      // Looks at what has been written, not at the loop's position, because candidates other than
      // UDP are skipped. With a TCP candidate first and a UDP one second, the text is still "[" at
      // the UDP one, so no comma leads the list. With no UDP candidate the result is "[]".
      if (candidates.size() > 1)
        candidates += ",";
      candidates += "{\"foundation\": \"" + candidate.foundation +
                    "\", \"protocol\": \"udp\", \"priority\": " +
                    std::to_string(candidate.priority) + ", \"ip\": \"" +
                    candidate.address +
                    "\", \"port\": " + std::to_string(candidate.port) +
                    ", \"type\": \"host\"}";
    }
    input.ice_candidates = candidates + "]";
    input.dtls_parameters =
        std::string("{\"role\": \"") +
        (role_ == cricket::SslRole::kClient ? "client" : "server") +
        "\", \"fingerprints\": [{\"algorithm\": \"sha-256\", \"value\": \"" +
        certificate_->fingerprint() + "\"}]}";
    return input;
  }

  // Takes the client's credentials and fingerprint from its description.
  void Accept(const std::string& client_text, const std::string& type) {
    // ASSERT_ needs a function returning void, and a failure leaves only Accept(). The calling
    // test goes on and then fails to connect.
    SdpParseError error;
    std::unique_ptr<SessionDescriptionInterface> desc(
        CreateSessionDescription(type, client_text, &error));
    ASSERT_TRUE(desc) << error.description;
    // One transport carries the whole connection, so one section's credentials are enough. The
    // client's description must have a section named "audio".
    const cricket::TransportInfo* info =
        desc->description()->GetTransportInfoByName("audio");
    ASSERT_TRUE(info);
    // No remote candidates are passed: a lite agent starts no connectivity checks and answers
    // those the client sends. The client must therefore have the server's candidates from the
    // synthesised description.
    ASSERT_TRUE(transport_.SetRemoteParameters(
        {info->description.ice_ufrag, info->description.ice_pwd}, {},
        info->description.fingerprint.algorithm,
        info->description.fingerprint.value, role_));
  }

  DtlsSrtpTransport& transport() { return transport_; }
  int rtp_received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtp_received_;
  }

 private:
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  DtlsSrtpTransport transport_;
  const cricket::SslRole role_;
  std::mutex mutex_;
  int rtp_received_ = 0;
};

// A 12-byte header without extensions and 20 bytes of payload, 32 bytes in all. The bytes are
// copied out because the packet that owns them ends with this function.
std::vector<uint8_t> Rtp(uint32_t ssrc, uint16_t seq) {
  RtpPacketToSend packet(nullptr);
  packet.SetPayloadType(111);
  packet.SetSsrc(ssrc);
  packet.SetSequenceNumber(seq);
  packet.AllocatePayload(20);
  return std::vector<uint8_t>(packet.data(), packet.data() + packet.size());
}

class TransportIntegrationTest : public ::testing::Test {
 protected:
  // These tests send ready-made RTP packets through the transport, so the factory is created
  // without passing it anything.
  TransportIntegrationTest()
      : factory_(CreatePeerConnectionFactory(nullptr, nullptr, nullptr)) {}
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
};

TEST_F(TransportIntegrationTest, PublisherConnectsWithTheSynthesisedAnswer) {
  // The server answers as DTLS client ("active"), so the kit serves.
  ServerEnd server(cricket::SslRole::kClient);
  TestPeer publisher(factory_);
  publisher.AddLocalTracks("local-audio", "local-video");
  // Setting the offer comes first, since Accept() reads the credentials from the local
  // description. The server has them before the publisher learns from the answer where to connect.
  ASSERT_TRUE(publisher.SetLocal(publisher.CreateOffer()));
  server.Accept(publisher.LocalText(), "offer");

  const std::string answer =
      zelvo::SdpSynthesis::CreateOfferAnswerSdp(server.Input(true));
  ASSERT_FALSE(answer.empty());
  SdpParseError error;
  std::string message;
  ASSERT_TRUE(publisher.SetRemote(
      std::unique_ptr<SessionDescriptionInterface>(
          CreateSessionDescription("answer", answer, &error)),
      &message))
      << message << error.description;
  ASSERT_TRUE(publisher.WaitConnected());

  uint32_t ssrc = 0;
  for (const auto& sender : publisher.pc()->GetSenders()) {
    if (sender->media_type() == cricket::MEDIA_TYPE_AUDIO)
      ssrc = sender->ssrc();
  }
  // At most 99 packets, 10 ms apart, so about a second, ending at the first one counted. Each try
  // has a new sequence number because SRTP drops a repeated one as a replay. Nothing ever sets the
  // event, so its Wait() is a plain pause.
  for (uint16_t seq = 1; seq < 100 && server.rtp_received() == 0; ++seq) {
    publisher.impl()->SendRtpPacket(Rtp(ssrc, seq));
    rtc::Event(false, false).Wait(10);
  }
  EXPECT_GT(server.rtp_received(), 0);
}

TEST_F(TransportIntegrationTest, SubscriberConnectsWithTheSynthesisedOffer) {
  // Here the server makes the offer and the kit answers, so the kit takes the DTLS client's side.
  // The server gets the kit's credentials only from that answer, which is why Accept() comes after
  // SetLocal().
  ServerEnd server(cricket::SslRole::kServer);
  TestPeer subscriber(factory_);
  const std::vector<zelvo::RemoteTrackSdpRecord> tracks = {
      {"user1-audio", "audio",
       R"({"encodings": [{"ssrc": 1111}], "rtcp": {"cname": "user1"}})"},
      {"user2-video", "video",
       R"({"encodings": [{"ssrc": 2222, "rtx": {"ssrc": 2223}}],
           "rtcp": {"cname": "user2"}})"}};
  const std::string offer =
      zelvo::SdpSynthesis::CreateOffer(server.Input(false), tracks);
  ASSERT_FALSE(offer.empty());
  SdpParseError error;
  std::string message;
  ASSERT_TRUE(subscriber.SetRemote(
      std::unique_ptr<SessionDescriptionInterface>(
          CreateSessionDescription("offer", offer, &error)),
      &message))
      << message << error.description;
  // One track for each record: the retransmission SSRC 2223 belongs to the video track and does
  // not count as a third.
  ASSERT_EQ(2u, subscriber.added_tracks().size());
  ASSERT_TRUE(subscriber.SetLocal(subscriber.CreateAnswer(), &message))
      << message;
  server.Accept(subscriber.LocalText(), "answer");
  ASSERT_TRUE(subscriber.WaitConnected());

  class Counter : public RtpPacketSinkInterface {
   public:
    void OnRtpPacket(const RtpPacketReceived&) override { received.Set(); }
    // Resets itself after a successful wait and starts unset, so Wait() returns true only if a
    // packet reached the sink.
    rtc::Event received{false, false};
  } counter;
  // SSRC 1111 is the audio track's in the offer and the one the packets below carry. The sink is
  // added before the first of them is sent.
  ASSERT_TRUE(subscriber.impl()->rtp_demuxer()->AddSink(1111, &counter));
  bool got = false;
  for (uint16_t seq = 1; seq < 100 && !got; ++seq) {
    server.transport().SendRtpPacket(Rtp(1111, seq));
    got = counter.received.Wait(10);
  }
  EXPECT_TRUE(got);
  // The counter is declared after the subscriber and destroyed before it, so the demuxer must let
  // go of it first. The check above is an EXPECT_, which lets a failed test still reach this line.
  subscriber.impl()->rtp_demuxer()->RemoveSink(&counter);
}

}  // namespace
}  // namespace test
}  // namespace webrtc
