/*
 * Runs DTLS-SRTP ends against each other over loopback and checks keying, media both ways, dropped
 * input and refused parameters. Each Peer owns a certificate and a transport whose callbacks copy
 * packets into lists and set events; the test thread waits on the events, then reads copies of the
 * lists. Both ends call Start() before either calls Connect(), which hands over the other end's
 * ICE parameters, candidates and fingerprint. Some checks skip the network and call OnIcePacket()
 * or SetRemoteParameters() directly.
 */
#include "pc/dtls_srtp_transport.h"

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"

namespace webrtc {
namespace {

constexpr int kTimeoutMs = 5000;

// One end of a loopback association; collects what arrives in the clear.
class Peer {
 public:
  // certificate_ must stay declared before transport_: members are initialised in declaration
  // order and the transport is built from it. The callbacks are installed in the body, once the
  // mutex, lists and events they use exist.
  explicit Peer(cricket::IceRole role)
      : certificate_(rtc::RTCCertificate::Generate()),
        transport_(Config(role), certificate_) {
    transport_.SetRtpPacketCallback([this](rtc::ArrayView<const uint8_t> packet,
                                           int64_t) { Store(&rtp_, packet); });
    transport_.SetRtcpPacketCallback(
        [this](rtc::ArrayView<const uint8_t> packet, int64_t) {
          Store(&rtcp_, packet);
        });
    transport_.SetStateCallback(
        [this](cricket::IceTransportState, cricket::DtlsTransportState dtls) {
          // A kConnected report alone does not set the event. SRTP must be active too, so a test
          // past WaitConnected() can send media at once.
          if (dtls == cricket::DtlsTransportState::kConnected && srtp_ready())
            connected_.Set();
          if (dtls == cricket::DtlsTransportState::kFailed)
            failed_.Set();
        });
  }

  // The transport's callbacks use the members below it: stop it first.
  ~Peer() { transport_.Stop(); }

  static cricket::IceConfig Config(cricket::IceRole role) {
    cricket::IceConfig config;
    config.role = role;
    config.local_addresses = {"127.0.0.1"};
    return config;
  }

  DtlsSrtpTransport& transport() { return transport_; }
  bool srtp_ready() const { return transport_.srtp_active(); }
  bool WaitConnected() { return connected_.Wait(kTimeoutMs); }
  bool WaitFailed() { return failed_.Wait(kTimeoutMs); }
  bool WaitPacket() { return packet_.Wait(kTimeoutMs); }
  std::vector<std::vector<uint8_t>> rtp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtp_;
  }
  std::vector<std::vector<uint8_t>> rtcp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtcp_;
  }

  // role is the DTLS side this peer takes itself, not the remote's: server passes kServer, client
  // kClient. A failed ASSERT_TRUE in here returns from Connect() only, and the calling test runs
  // on.
  void Connect(Peer& remote,
               cricket::SslRole role,
               const std::string& fingerprint_override = "") {
    const auto& cert = remote.transport().certificate();
    ASSERT_TRUE(transport_.SetRemoteParameters(
        remote.transport().local_ice_parameters(),
        remote.transport().local_candidates(), cert->fingerprint_algorithm(),
        fingerprint_override.empty() ? cert->fingerprint()
                                     : fingerprint_override,
        role));
  }

 private:
  void Store(std::vector<std::vector<uint8_t>>* list,
             rtc::ArrayView<const uint8_t> packet) {
    // One mutex guards both lists. The view does not own its bytes, so they are copied, and the
    // event is set only once the packet is in the list.
    std::lock_guard<std::mutex> lock(mutex_);
    list->emplace_back(packet.begin(), packet.end());
    packet_.Set();
  }

  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  DtlsSrtpTransport transport_;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> rtp_;
  std::vector<std::vector<uint8_t>> rtcp_;
  // Manual reset: once set it stays set, so a wait that begins after the state change still
  // succeeds.
  rtc::Event connected_{true, false};
  rtc::Event failed_{true, false};
  // Auto reset: a successful wait consumes the signal. Two packets stored before one wait leave a
  // single signal, so the tests wait after each packet sent.
  rtc::Event packet_{false, false};
};

const std::vector<uint8_t> kRtp = {0x80, 0x60, 0x00, 0x01, 0, 0, 0, 9,
                                   0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4};
const std::vector<uint8_t> kRtcp = {
    0x80, 200, 0, 6, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 1, 0, 0,
    0,    2,   0, 0, 0,    3,    0,    0,    0, 4, 0, 0, 0, 5};

TEST(DtlsSrtpTransportTest, HandshakesAndCarriesSrtpBothWays) {
  Peer client(cricket::IceRole::kControlling);
  Peer server(cricket::IceRole::kControlled);
  ASSERT_TRUE(client.transport().Start());
  ASSERT_TRUE(server.transport().Start());
  EXPECT_FALSE(client.transport().SendRtpPacket(kRtp));  // no keys yet
  server.Connect(client, cricket::SslRole::kServer);
  client.Connect(server, cricket::SslRole::kClient);
  ASSERT_TRUE(client.WaitConnected());
  ASSERT_TRUE(server.WaitConnected());

  ASSERT_TRUE(client.transport().SendRtpPacket(kRtp));
  ASSERT_TRUE(server.WaitPacket());
  ASSERT_TRUE(server.transport().SendRtcpPacket(kRtcp));
  ASSERT_TRUE(client.WaitPacket());
  EXPECT_EQ(std::vector<std::vector<uint8_t>>{kRtp}, server.rtp());
  EXPECT_EQ(std::vector<std::vector<uint8_t>>{kRtcp}, client.rtcp());
  EXPECT_TRUE(server.rtcp().empty());

  // What the network may bring: nothing of it reaches the media callbacks.
  std::vector<uint8_t> tampered = kRtp;
  // 16 + 16 = 32 bytes: the plain packet plus filler in place of a real tag, so it passes as RTP
  // and fails only at unprotect.
  tampered.resize(kRtp.size() + 16, 0x5A);
  const std::vector<std::vector<uint8_t>> hostile = {
      {},                        // empty
      {0x00, 0x01, 0x00, 0x00},  // STUN-like, not ours
      {0x40, 0x01, 0x02},        // unknown first byte
      {22, 0xFE, 0xFD, 0, 0},    // truncated DTLS record
      {22, 0xFE, 0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 1, 2},  // bad handshake
      tampered,                          // RTP with a forged tag
      std::vector<uint8_t>(4000, 0x80),  // oversized
  };
  for (const auto& packet : hostile)
    server.transport().OnIcePacket(packet.data(), packet.size());
  // The seven packets split 4 + 2 + 1: the empty, 0x00, 0x40 and 4000-byte ones, the two that
  // start with 22, and the forged one. Nothing waits here, so OnIcePacket() has to count a drop
  // before it returns.
  TransportDropCounters dropped = server.transport().counters().dropped;
  EXPECT_EQ(4u, dropped.not_demuxable);
  EXPECT_EQ(2u, dropped.malformed_dtls);
  EXPECT_EQ(1u, dropped.unprotect_failed);
  EXPECT_EQ(1u, server.rtp().size());
  EXPECT_EQ(cricket::DtlsTransportState::kConnected,
            server.transport().dtls_state());

  TransportCounters sent = client.transport().counters();
  // One, although SendRtpPacket() was called twice: the call refused before the handshake is not
  // counted.
  EXPECT_EQ(1u, sent.rtp_packets_sent);
  EXPECT_GT(sent.bytes_sent, kRtp.size());  // with the SRTP tag
  EXPECT_EQ(1u, server.transport().counters().rtp_packets_received);
}

TEST(DtlsSrtpTransportTest, MismatchedFingerprintFailsAndCarriesNothing) {
  Peer client(cricket::IceRole::kControlling);
  Peer server(cricket::IceRole::kControlled);
  ASSERT_TRUE(client.transport().Start());
  ASSERT_TRUE(server.transport().Start());
  // A well-formed fingerprint of an unrelated certificate: SetRemoteParameters() accepts it, and
  // the mismatch shows only in the handshake.
  const std::string other = rtc::RTCCertificate::Generate()->fingerprint();
  server.Connect(client, cricket::SslRole::kServer);
  client.Connect(server, cricket::SslRole::kClient, other);
  ASSERT_TRUE(client.WaitFailed());
  EXPECT_FALSE(client.srtp_ready());
  EXPECT_FALSE(client.transport().SendRtpPacket(kRtp));
}

// An offerer whose answer is still on its way can meet the answerer's
// ClientHello first (a browser starts DTLS as soon as its own checks
// succeed): the handshake begins at once with us as server, and the answer
// must agree that the far end is the client.
TEST(DtlsSrtpTransportTest, AnEarlyClientHelloStartsTheHandshake) {
  for (cricket::SslRole answered :
       {cricket::SslRole::kServer, cricket::SslRole::kClient}) {
    const bool agrees = answered == cricket::SslRole::kServer;
    SCOPED_TRACE(agrees ? "answer agrees" : "answer contradicts");
    Peer offerer(cricket::IceRole::kControlling);
    Peer answerer(cricket::IceRole::kControlled);
    ASSERT_TRUE(offerer.transport().Start());
    ASSERT_TRUE(answerer.transport().Start());
    // The answerer's hello, as a DTLS client of its certificate makes it.
    cricket::DtlsTransport hello_maker(answerer.transport().certificate());
    std::vector<uint8_t> hello;
    // Keeps only the first datagram. Start() has to send it before returning, because hello is
    // checked right afterwards without a wait.
    hello_maker.SetSendCallback([&hello](const uint8_t* data, size_t size) {
      if (hello.empty())
        hello.assign(data, data + size);
      return static_cast<int>(size);
    });
    ASSERT_TRUE(hello_maker.Start(cricket::SslRole::kClient));
    ASSERT_FALSE(hello.empty());

    offerer.transport().OnIcePacket(hello.data(), hello.size());
    EXPECT_EQ(cricket::DtlsTransportState::kConnecting,
              offerer.transport().dtls_state());
    const auto& cert = answerer.transport().certificate();
    // answered is the offerer's own role. The hello has already made it the server, so kServer is
    // accepted and kClient refused.
    EXPECT_EQ(agrees, offerer.transport().SetRemoteParameters(
                          answerer.transport().local_ice_parameters(), {},
                          cert->fingerprint_algorithm(), cert->fingerprint(),
                          answered));
  }
}

TEST(DtlsSrtpTransportTest, RefusesAnUnknownFingerprintAlgorithm) {
  Peer client(cricket::IceRole::kControlling);
  ASSERT_TRUE(client.transport().Start());
  const auto& cert = client.transport().certificate();
  EXPECT_FALSE(client.transport().SetRemoteParameters(
      client.transport().local_ice_parameters(), {}, "sha-1",
      cert->fingerprint(), cricket::SslRole::kClient));
  // The algorithm is a supported one this time, but the value has 2 bytes where a SHA-256 digest
  // has 32.
  EXPECT_FALSE(client.transport().SetRemoteParameters(
      client.transport().local_ice_parameters(), {}, "sha-256", "00:11",
      cricket::SslRole::kClient));
}

TEST(DtlsSrtpTransportTest, ClassifiesRtcpByPayloadType) {
  // The second byte decides: 201 is RTCP, 111 is not. With a length of 1 that byte is not there to
  // read, and the answer is false.
  const uint8_t rr[] = {0x80, 201};
  const uint8_t rtp[] = {0x80, 111};
  EXPECT_TRUE(DtlsSrtpTransport::IsRtcpPacket(rr, 2));
  EXPECT_FALSE(DtlsSrtpTransport::IsRtcpPacket(rtp, 2));
  EXPECT_FALSE(DtlsSrtpTransport::IsRtcpPacket(rr, 1));
}

}  // namespace
}  // namespace webrtc
