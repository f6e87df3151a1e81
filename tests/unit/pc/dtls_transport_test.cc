#include "pc/dtls_transport.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace cricket {
namespace {

// Two transports wired back to back: each datagram one sends reaches the
// other at once, on the sending thread. A transport that sent while holding
// its own lock would deadlock on the answer coming back into it. Everything
// runs on the test's thread.
class Pair {
 public:
  Pair()
      : client(rtc::RTCCertificate::Generate()),
        server(rtc::RTCCertificate::Generate()) {
    client.SetSendCallback([this](const uint8_t* data, size_t size) {
      server.HandleDtlsPacket(data, size);
      return static_cast<int>(size);
    });
    server.SetSendCallback([this](const uint8_t* data, size_t size) {
      client.HandleDtlsPacket(data, size);
      return static_cast<int>(size);
    });
    server.SetStateCallback(
        [this](DtlsTransportState state) { server_states.push_back(state); });
  }

  // The client always knows the server's fingerprint; the server only when
  // asked to.
  bool Handshake(bool server_knows_client) {
    return client.SetRemoteFingerprint("sha-256",
                                       server.certificate()->fingerprint()) &&
           (!server_knows_client ||
            server.SetRemoteFingerprint("sha-256",
                                        client.certificate()->fingerprint())) &&
           server.Start(SslRole::kServer) && client.Start(SslRole::kClient);
  }

  DtlsTransport client;
  DtlsTransport server;
  std::vector<DtlsTransportState> server_states;
};

TEST(DtlsTransportTest, HandshakesWithDatagramsSentOutsideTheLock) {
  Pair pair;
  ASSERT_TRUE(pair.Handshake(true));
  EXPECT_EQ(DtlsTransportState::kConnected, pair.client.state());
  EXPECT_EQ(DtlsTransportState::kConnected, pair.server.state());

  SrtpKeys client_keys, server_keys;
  ASSERT_TRUE(pair.client.GetSrtpKeys(&client_keys));
  ASSERT_TRUE(pair.server.GetSrtpKeys(&server_keys));
  EXPECT_EQ(client_keys.send_key, server_keys.recv_key);
  EXPECT_EQ(client_keys.recv_key, server_keys.send_key);
  EXPECT_EQ("AEAD_AES_128_GCM", pair.client.srtp_profile_name());
  EXPECT_EQ("TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256",
            pair.server.cipher_suite_name());

  // close_notify, sent after the lock too, closes the far end.
  pair.client.Close();
  EXPECT_EQ(DtlsTransportState::kClosed, pair.client.state());
  EXPECT_EQ(DtlsTransportState::kClosed, pair.server.state());
  EXPECT_EQ(DtlsTransportState::kClosed, pair.server_states.back());
}

// The client's hello can come before the server learns the client's
// fingerprint (it is in a description still on the way): the handshake
// runs, and the server connects, or fails, once the fingerprint arrives.
TEST(DtlsTransportTest, ChecksAFingerprintThatArrivesAfterTheHandshake) {
  for (bool matching : {true, false}) {
    SCOPED_TRACE(matching ? "matching" : "another certificate's");
    Pair pair;
    ASSERT_TRUE(pair.Handshake(false));
    EXPECT_EQ(DtlsTransportState::kConnected, pair.client.state());
    EXPECT_EQ(DtlsTransportState::kConnecting, pair.server.state());
    SrtpKeys keys;
    EXPECT_FALSE(pair.server.GetSrtpKeys(&keys));  // nothing before the check
    EXPECT_EQ("", pair.server.srtp_profile_name());

    const std::string fingerprint =
        matching ? pair.client.certificate()->fingerprint()
                 : rtc::RTCCertificate::Generate()->fingerprint();
    ASSERT_TRUE(pair.server.SetRemoteFingerprint("sha-256", fingerprint));
    const DtlsTransportState expected =
        matching ? DtlsTransportState::kConnected : DtlsTransportState::kFailed;
    EXPECT_EQ(expected, pair.server.state());
    EXPECT_EQ(matching, pair.server.GetSrtpKeys(&keys));
    ASSERT_FALSE(pair.server_states.empty());
    EXPECT_EQ(expected, pair.server_states.back());
  }
}

}  // namespace
}  // namespace cricket
