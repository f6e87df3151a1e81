// The subscribing side against a server-like far end: an ice-lite transport
// that offers in the server's dialect (Plan B tracks of several users, LF
// lines, port 7 with RTP/SAVPF, candidates with odd priorities, no trickle
// from us) and learns our address from our checks.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "call/rtp_packet_sink_interface.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "pc/dtls_srtp_transport.h"
#include "pc/peer_connection_factory.h"
#include "pc/session_description.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

using ::testing::UnorderedElementsAre;

// Text is built by hand so the LF line ends and odd fields reach the parser as they stand. The
// fingerprint sits in the session part and so covers both m-sections, while the ICE values are
// repeated in each.
std::string ServerOffer(const cricket::IceParameters& ice,
                        const std::string& fingerprint,
                        int port) {
  const std::string transport =
      "a=setup:actpass\n"
      "a=ice-ufrag:" +
      ice.ufrag + "\n" + "a=ice-pwd:" + ice.pwd + "\n" +
      "a=candidate:a 1 udp 2130706431 127.0.0.1 " + std::to_string(port) +
      " typ host\n"
      "a=candidate:b 1 tcp -7 127.0.0.1 9 typ host\n"
      "a=end-of-candidates\n"
      "a=ice-options:renomination\n";
  // Two m-sections carry three tracks: 1000 is u1's audio, 2000 is u1's video with 2001 as its rtx
  // stream, and 3000 is u2's video. The FID group and the shared track id keep 2001 from counting
  // as a fourth track.
  return "v=0\n"
         "o=zelvo-windows-client 5975129998295344376 2 IN IP4 0.0.0.0\n"
         "s=-\n"
         "t=0 0\n"
         "a=ice-lite\n"
         "a=fingerprint:sha-256 " +
         fingerprint + "\n" +
         "a=msid-semantic: WMS *\n"
         "a=group:BUNDLE audio video\n"
         "m=audio 7 RTP/SAVPF 111 \n"
         "c=IN IP4 127.0.0.1\n"
         "a=rtpmap:111 opus/48000/2\n"
         "a=fmtp:111 minptime=10;useinbandfec=1;\n"
         "a=mid:audio\n"
         "a=sendonly\n" +
         transport +
         "a=ssrc:1000 msid:transport-1000 u1-audio\n"
         "a=ssrc:1000 mslabel:transport-1000\n"
         "a=ssrc:1000 label:u1-audio\n"
         "a=ssrc:1000 cname:u1\n"
         "a=rtcp-mux\n"
         "a=rtcp-rsize\n"
         "m=video 7 RTP/SAVPF 96 97 \n"
         "c=IN IP4 127.0.0.1\n"
         "a=rtpmap:96 H264/90000\n"
         "a=rtpmap:97 rtx/90000\n"
         "a=fmtp:96 level-asymmetry-allowed=1;packetization-mode=1;"
         "profile-level-id=42e01f\n"
         "a=fmtp:97 apt=96\n"
         "a=rtcp-fb:96 nack pli\n"
         "a=mid:video\n"
         "a=sendonly\n" +
         transport +
         "a=ssrc:2000 msid:transport-2000 u1-video\n"
         "a=ssrc:2000 mslabel:transport-2000\n"
         "a=ssrc:2000 label:u1-video\n"
         "a=ssrc:2000 cname:u1\n"
         "a=ssrc:2001 msid:transport-2000 u1-video\n"
         "a=ssrc:2001 cname:u1\n"
         "a=ssrc-group:FID 2000 2001\n"
         "a=ssrc:3000 msid:transport-3000 u2-video\n"
         "a=ssrc:3000 cname:u2\n"
         "a=rtcp-mux\n"
         "a=rtcp-rsize\n";
}

// Joined to the client's demuxer for one SSRC. The lock lets the test thread read the count while
// a packet is being delivered.
class Sink : public RtpPacketSinkInterface {
 public:
  void OnRtpPacket(const RtpPacketReceived& packet) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ssrcs_.push_back(packet.Ssrc());
    event_.Set();
  }
  // True if a packet came within the time. The event resets itself when a wait succeeds, so
  // several packets may leave a single signal behind; count() is the value to decide on.
  bool WaitFor(int ms) { return event_.Wait(ms); }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ssrcs_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> ssrcs_;
  rtc::Event event_{false, false};
};

// A lite agent facing a full one takes the controlled role, so the client is left to nominate the
// pair. The loopback address matches the one written into the offer's candidates.
cricket::IceConfig LiteConfig() {
  cricket::IceConfig config;
  config.role = cricket::IceRole::kControlled;
  config.lite = true;
  config.local_addresses = {"127.0.0.1"};
  return config;
}

// Returns the port of the first UDP candidate, or 0 when there is none.
int UdpPort(const DtlsSrtpTransport& server) {
  for (const auto& candidate : server.local_candidates()) {
    if (candidate.protocol == "udp")
      return candidate.port;
  }
  return 0;
}

// Sends numbered packets until the first one arrives (the first ones may go
// before the client's keys are ready).
bool SendUntilReceived(DtlsSrtpTransport* server,
                       uint8_t payload_type,
                       uint32_t ssrc,
                       Sink* sink) {
  // At most 199 packets with up to 20 ms after each, so a failing run gives up after about 4
  // seconds. The numbers rise on each try, so a later packet is not taken for a replay of an
  // earlier one.
  for (uint16_t seq = 1; seq < 200 && sink->count() == 0; ++seq) {
    RtpPacketToSend packet(nullptr);
    packet.SetPayloadType(payload_type);
    packet.SetSsrc(ssrc);
    packet.SetSequenceNumber(seq);
    packet.AllocatePayload(10);
    // The result is ignored on purpose: a packet lost or refused early is made good by the next
    // round.
    server->SendRtpPacket(
        rtc::ArrayView<const uint8_t>(packet.data(), packet.size()));
    sink->WaitFor(20);
  }
  return sink->count() > 0;
}

TEST(PeerConnectionLiteTest, SubscriberConnectsToAnIceLiteServer) {
  // The same certificate goes into the transport and, as a fingerprint, into the offer. The client
  // compares the two in the DTLS handshake, so a second Generate() call here would break the
  // connection.
  rtc::scoped_refptr<rtc::RTCCertificate> server_certificate =
      rtc::RTCCertificate::Generate();
  DtlsSrtpTransport server(LiteConfig(), server_certificate);
  ASSERT_TRUE(server.Start());
  // Read after Start, because the offer has to name the port the running transport listens on.
  const int port = UdpPort(server);
  ASSERT_NE(0, port);

  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  TestPeer client(factory);
  SdpParseError error;
  std::unique_ptr<SessionDescriptionInterface> offer(CreateSessionDescription(
      "offer",
      ServerOffer(server.local_ice_parameters(),
                  server_certificate->fingerprint(), port),
      &error));
  ASSERT_TRUE(offer) << error.line << ": " << error.description;
  std::string message;
  ASSERT_TRUE(client.SetRemote(std::move(offer), &message)) << message;
  // The ids come from the msid lines, so one video section yields a track for each of the two
  // users.
  EXPECT_THAT(client.added_tracks(),
              UnorderedElementsAre("u1-audio", "u1-video", "u2-video"));
  ASSERT_TRUE(client.SetLocal(client.CreateAnswer(), &message)) << message;

  // The server takes our credentials and fingerprint from the answer and
  // nothing else: no candidates come from us.
  std::unique_ptr<SessionDescriptionInterface> answer(
      CreateSessionDescription("answer", client.LocalText(), &error));
  ASSERT_TRUE(answer);
  // Both sections share one BUNDLE transport, so the audio section's credentials stand for the
  // video section too.
  const cricket::TransportInfo* ours =
      answer->description()->GetTransportInfoByName("audio");
  ASSERT_TRUE(ours);
  // The offer said actpass and the answer picks active, which makes the client the DTLS client.
  // The server must therefore take kServer below; with equal roles the handshake could not
  // complete.
  EXPECT_EQ(cricket::ConnectionRole::kActive,
            ours->description.connection_role);
  ASSERT_TRUE(server.SetRemoteParameters(
      {ours->description.ice_ufrag, ours->description.ice_pwd}, {},
      ours->description.fingerprint.algorithm,
      ours->description.fingerprint.value, cricket::SslRole::kServer));
  ASSERT_TRUE(client.WaitConnected());

  Sink sink;
  // The sink listens on the primary video stream, 2000, which payload type 96 belongs to.
  ASSERT_TRUE(client.impl()->rtp_demuxer()->AddSink(2000, &sink));
  EXPECT_TRUE(SendUntilReceived(&server, 96, 2000, &sink));
  server.Stop();
}

// A media server's subscribing connection never sees our answer: it knows
// neither our ICE credentials nor our fingerprint, answers our checks with
// its own password and takes whatever certificate we present.
TEST(PeerConnectionLiteTest, SubscriberConnectsToAServerThatNeverSawItsAnswer) {
  rtc::scoped_refptr<rtc::RTCCertificate> server_certificate =
      rtc::RTCCertificate::Generate();
  DtlsSrtpTransport server(LiteConfig(), server_certificate);
  ASSERT_TRUE(server.Start());
  const int port = UdpPort(server);
  ASSERT_TRUE(server.SetRemoteParametersWithoutFingerprint(
      {"unkn", "unknown-password-of-22c"}, {}, cricket::SslRole::kClient));

  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  TestPeer client(factory);
  std::string offer_text = ServerOffer(server.local_ice_parameters(),
                                       server_certificate->fingerprint(), port);
  // The server is the DTLS client: it starts the handshake once our checks
  // reach it.
  for (size_t at = offer_text.find("a=setup:actpass"); at != std::string::npos;
       at = offer_text.find("a=setup:actpass")) {
    // 15 is the length of "a=setup:actpass". The search starts over after each change and ends
    // once both sections are rewritten, since the new text does not contain the old.
    offer_text.replace(at, 15, "a=setup:active");
  }
  SdpParseError error;
  std::string message;
  // Text that fails to parse gives a null description, which SetRemote refuses, so this one
  // assertion covers both steps.
  ASSERT_TRUE(client.SetRemote(
      std::unique_ptr<SessionDescriptionInterface>(
          CreateSessionDescription("offer", offer_text, &error)),
      &message))
      << message;
  ASSERT_TRUE(client.SetLocal(client.CreateAnswer(), &message)) << message;
  ASSERT_TRUE(client.WaitConnected());

  Sink sink;
  // This test listens on the audio stream, 1000 with payload type 111, where the one above used
  // video.
  ASSERT_TRUE(client.impl()->rtp_demuxer()->AddSink(1000, &sink));
  EXPECT_TRUE(SendUntilReceived(&server, 111, 1000, &sink));
  server.Stop();
}

}  // namespace
}  // namespace test
}  // namespace webrtc
