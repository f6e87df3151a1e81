/*
 * Runs packets through a sending and a receiving SRTP session that share a key. Protection works
 * in place and adds bytes, so the packet helpers return buffers with spare room, and the tests
 * pass the real length separately and keep copies of whatever they need later.
 */
#include "pc/srtp_session.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"

namespace cricket {
namespace {

// Key and salt lie in one buffer whose size depends on the suite. The bytes count up from the
// seed, so seed 7 gives 7, 8, 9 and so on, and equal arguments give equal keys.
std::vector<uint8_t> Key(int suite, uint8_t seed) {
  int key_length = 0;
  int salt_length = 0;
  EXPECT_TRUE(GetSrtpKeyAndSaltLengths(suite, &key_length, &salt_length));
  std::vector<uint8_t> key(key_length + salt_length);
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<uint8_t>(seed + i);
  return key;
}

// A 12-byte header and 100 payload bytes make 112, the length the tests pass; the buffer itself
// holds 176. The sequence number is in network byte order, so 1 becomes the bytes 0 and 1.
std::vector<uint8_t> RtpPacket(uint16_t seq) {
  std::vector<uint8_t> packet = {0x80,
                                 0x60,
                                 static_cast<uint8_t>(seq >> 8),
                                 static_cast<uint8_t>(seq),
                                 0,
                                 0,
                                 0,
                                 1,
                                 0x11,
                                 0x22,
                                 0x33,
                                 0x44};
  for (int i = 0; i < 100; ++i)
    packet.push_back(static_cast<uint8_t>(i));
  packet.resize(packet.size() + 64);  // room for the tag
  return packet;
}

// The length field of 1 counts 32-bit words minus one, which gives 8 bytes. The 64 bytes added
// after them are spare room and not part of the packet.
std::vector<uint8_t> RtcpPacket() {
  // A receiver report without report blocks.
  std::vector<uint8_t> packet = {0x80, 201, 0, 1, 0x11, 0x22, 0x33, 0x44};
  packet.resize(packet.size() + 64);
  return packet;
}

class SrtpSessionTest : public ::testing::TestWithParam<int> {};

TEST_P(SrtpSessionTest, ProtectsAndUnprotectsAndRefusesTamperAndReplay) {
  const int suite = GetParam();
  const std::vector<uint8_t> key = Key(suite, 7);
  SrtpSession sender;
  SrtpSession receiver;
  ASSERT_TRUE(sender.SetSend(suite, key.data(), key.size()));
  ASSERT_TRUE(receiver.SetRecv(suite, key.data(), key.size()));

  std::vector<uint8_t> packet = RtpPacket(1);
  // Kept for comparison, because ProtectRtp overwrites the packet.
  const std::vector<uint8_t> clear(packet.begin(), packet.begin() + 112);
  int length = 0;
  ASSERT_TRUE(sender.ProtectRtp(packet.data(), 112,
                                static_cast<int>(packet.size()), &length));
  EXPECT_EQ(112 + sender.rtp_overhead(), length);
  // The comparison starts after the 12-byte header, which SRTP leaves readable; just the payload
  // is encrypted.
  EXPECT_NE(0, memcmp(clear.data() + 12, packet.data() + 12, 100));

  // Both copies are made before any unprotect call, as those calls also work in place.
  std::vector<uint8_t> replay(packet.begin(), packet.begin() + length);
  std::vector<uint8_t> tampered = replay;
  tampered[20] ^= 1;
  int out = 0;
  // The tampered copy goes first on purpose. It must fail on authentication without marking
  // sequence number 1 as seen, or the genuine packet after it would be refused as a replay. In the
  // reverse order, the replay check alone could explain the refusal.
  EXPECT_FALSE(receiver.UnprotectRtp(tampered.data(), length, &out));
  ASSERT_TRUE(receiver.UnprotectRtp(packet.data(), length, &out));
  EXPECT_EQ(112, out);
  EXPECT_EQ(0, memcmp(clear.data(), packet.data(), 112));
  EXPECT_FALSE(receiver.UnprotectRtp(replay.data(), length, &out));
  // Eleven bytes are fewer than the fixed RTP header of 12.
  EXPECT_FALSE(receiver.UnprotectRtp(replay.data(), 11, &out));

  std::vector<uint8_t> rtcp = RtcpPacket();
  ASSERT_TRUE(sender.ProtectRtcp(rtcp.data(), 8, static_cast<int>(rtcp.size()),
                                 &length));
  ASSERT_TRUE(receiver.UnprotectRtcp(rtcp.data(), length, &out));
  EXPECT_EQ(8, out);
}

// Runs the parameterised test once per suite, so key sizes and overhead must come from the suite
// rather than from constants.
INSTANTIATE_TEST_SUITE_P(Suites,
                         SrtpSessionTest,
                         ::testing::Values(kSrtpAes128CmSha1_80,
                                           kSrtpAes128CmSha1_32,
                                           kSrtpAeadAes128Gcm,
                                           kSrtpAeadAes256Gcm));

TEST(SrtpSessionTest, RefusesBadSetUpAndUseBeforeSetUp) {
  SrtpSession session;
  std::vector<uint8_t> packet = RtpPacket(1);
  int length = 0;
  EXPECT_FALSE(session.ProtectRtp(packet.data(), 112,
                                  static_cast<int>(packet.size()), &length));
  std::vector<uint8_t> key = Key(kSrtpAes128CmSha1_80, 1);
  EXPECT_FALSE(
      session.SetSend(kSrtpInvalidCryptoSuite, key.data(), key.size()));
  // The suite is valid but the key is one byte short.
  EXPECT_FALSE(
      session.SetSend(kSrtpAes128CmSha1_80, key.data(), key.size() - 1));
  // Succeeds after two refused attempts, so a failed set-up must leave the session usable. The
  // repeated call below is refused even with the same key.
  ASSERT_TRUE(session.SetSend(kSrtpAes128CmSha1_80, key.data(), key.size()));
  EXPECT_FALSE(session.SetSend(kSrtpAes128CmSha1_80, key.data(), key.size()));
  // No room for the tag.
  EXPECT_FALSE(session.ProtectRtp(packet.data(), 112, 112, &length));
}

}  // namespace
}  // namespace cricket
