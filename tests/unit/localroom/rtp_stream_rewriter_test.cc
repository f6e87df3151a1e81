/*
 * Feeds hand-built RTP packets and explicit clock values to the rewriter and reads the results
 * from the same bytes, since rewriting happens in place. A test selects a layer, sends a key frame
 * of it to make the choice take effect, and checks the SSRC, sequence numbers and timestamps the
 * subscriber would see. NACKs, retransmissions and sender reports are then mapped through the
 * state those packets left behind, so the order of calls matters. The H.264 key frame check is
 * tested separately on bare payloads.
 */
#include "tools/localroom/media/rtp_stream_rewriter.h"

#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/byte_io.h"

namespace zelvo {
namespace localroom {
namespace {

using Role = ForwardedPacket::Role;
using webrtc::ByteReader;
using webrtc::ByteWriter;

// The fixed RTP header, without CSRCs or extensions; the payload starts right after it.
constexpr size_t kHeader = 12;
// Each entry holds the media, RTX and FEC SSRCs, with 0 for no FEC. The position is the layer
// number, so 300 is layer 2.
const std::vector<StreamSsrcs> kLayers = {{100, 101, 0},
                                          {200, 201, 0},
                                          {300, 301, 0}};
constexpr StreamSsrcs kOutput = {900, 901, 0};

// One RTP packet as the publisher sent it.
struct Packet {
  Packet(uint32_t ssrc,
         uint16_t sequence_number,
         uint32_t timestamp,
         std::vector<uint8_t> payload = {0x41, 0, 0})
      : bytes(kHeader, 0) {
    // RTP version 2 with no padding, extension or CSRCs, which is what keeps the header at 12
    // bytes.
    bytes[0] = 0x80;
    bytes[1] = 96;
    ByteWriter<uint16_t>::WriteBigEndian(&bytes[2], sequence_number);
    ByteWriter<uint32_t>::WriteBigEndian(&bytes[4], timestamp);
    ByteWriter<uint32_t>::WriteBigEndian(&bytes[8], ssrc);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
  // The result points into this packet's bytes, so it must not outlive them. Key frames are marked
  // by the flag alone: the tests use the same default payload for key and delta frames.
  ForwardedPacket Forwarded(int layer, Role role, bool key = false) {
    ForwardedPacket packet;
    packet.layer = layer;
    packet.role = role;
    packet.key_frame_start = key;
    packet.data = bytes.data();
    packet.size = bytes.size();
    packet.header_size = kHeader;
    return packet;
  }
  uint32_t ssrc() const {
    return ByteReader<uint32_t>::ReadBigEndian(&bytes[8]);
  }
  uint16_t sequence_number() const {
    return ByteReader<uint16_t>::ReadBigEndian(&bytes[2]);
  }
  uint32_t timestamp() const {
    return ByteReader<uint32_t>::ReadBigEndian(&bytes[4]);
  }
  // An RTX payload begins with the two-byte sequence number of the packet it repeats.
  uint16_t original_sequence_number() const {
    return ByteReader<uint16_t>::ReadBigEndian(&bytes[kHeader]);
  }
  std::vector<uint8_t> bytes;
};

// After a successful call the packet's accessors give the output values, no longer the
// publisher's.
bool Rewrite(RtpStreamRewriter* rewriter,
             Packet* packet,
             int layer,
             Role role,
             bool key,
             int64_t now_ms) {
  ForwardedPacket forwarded = packet->Forwarded(layer, role, key);
  return rewriter->Rewrite(&forwarded, now_ms);
}

TEST(RtpStreamRewriterTest, StartsAtAKeyFrameOfTheSelectedLayer) {
  RtpStreamRewriter rewriter(kLayers, kOutput);
  // Until a layer is selected, the highest one is.
  EXPECT_EQ(2, rewriter.selected_layer());
  rewriter.SelectLayer(1);
  EXPECT_TRUE(rewriter.WaitsForKeyFrame());
  // The key frame has to be requested from the selected layer's media SSRC, not from the output
  // SSRC.
  EXPECT_EQ(200u, rewriter.KeyFrameSourceSsrc());

  Packet delta(200, 10, 1000);
  // Neither condition is enough alone: this packet has the right layer but no key frame, the next
  // a key frame of the wrong layer.
  EXPECT_FALSE(Rewrite(&rewriter, &delta, 1, Role::kMedia, false, 0));
  Packet other_layer_key(300, 50, 5000);
  EXPECT_FALSE(Rewrite(&rewriter, &other_layer_key, 2, Role::kMedia, true, 0));
  Packet key(200, 11, 4000);
  ASSERT_TRUE(Rewrite(&rewriter, &key, 1, Role::kMedia, true, 0));
  EXPECT_EQ(900u, key.ssrc());
  EXPECT_EQ(1, rewriter.forwarded_layer());
  EXPECT_FALSE(rewriter.WaitsForKeyFrame());
}

TEST(RtpStreamRewriterTest, ALayerSwitchContinuesSequenceAndTimestamps) {
  RtpStreamRewriter rewriter(kLayers, kOutput);
  rewriter.SelectLayer(0);
  Packet first(100, 1000, 90000);
  ASSERT_TRUE(Rewrite(&rewriter, &first, 0, Role::kMedia, true, 1000));
  Packet second(100, 1001, 93000);
  ASSERT_TRUE(Rewrite(&rewriter, &second, 0, Role::kMedia, false, 1033));
  // Taken after the rewriting, so these are output values.
  const uint16_t last_sequence_number = second.sequence_number();
  const uint32_t last_timestamp = second.timestamp();

  rewriter.SelectLayer(2);
  // Until the new layer's key frame, the old layer goes on.
  Packet third(100, 1002, 96000);
  ASSERT_TRUE(Rewrite(&rewriter, &third, 0, Role::kMedia, false, 1066));
  Packet new_layer_delta(300, 7, 500000);
  EXPECT_FALSE(
      Rewrite(&rewriter, &new_layer_delta, 2, Role::kMedia, false, 1070));
  Packet new_layer_key(300, 8, 503000);
  // It comes at 1100 ms and the third packet came at 1066, so the output advances by 34 * 90 =
  // 3060 ticks, although the source timestamps jump from 96000 to 503000.
  ASSERT_TRUE(Rewrite(&rewriter, &new_layer_key, 2, Role::kMedia, true, 1100));
  EXPECT_EQ(900u, new_layer_key.ssrc());
  // The third packet took the next number and this one the number after it. The refused delta used
  // none, so the subscriber sees no gap.
  EXPECT_EQ(static_cast<uint16_t>(last_sequence_number + 2),
            new_layer_key.sequence_number());
  // 34 ms after the last frame sent, at 90 kHz.
  EXPECT_EQ(third.timestamp() + 34 * 90, new_layer_key.timestamp());
  EXPECT_GT(new_layer_key.timestamp(), last_timestamp);
  Packet old_layer(100, 1003, 99000);
  EXPECT_FALSE(Rewrite(&rewriter, &old_layer, 0, Role::kMedia, false, 1101));
  Packet next(300, 9, 506000);
  ASSERT_TRUE(Rewrite(&rewriter, &next, 2, Role::kMedia, false, 1133));
  EXPECT_EQ(static_cast<uint16_t>(new_layer_key.sequence_number() + 1),
            next.sequence_number());
  // Within a layer the source's own step is kept: 506000 - 503000 = 3000. The 33 ms between the
  // arrivals would have given 2970.
  EXPECT_EQ(new_layer_key.timestamp() + 3000, next.timestamp());
}

TEST(RtpStreamRewriterTest, NacksAndRetransmissionsFollowTheRewriting) {
  RtpStreamRewriter rewriter(kLayers, kOutput);
  rewriter.SelectLayer(0);
  Packet a(100, 1000, 90000);
  ASSERT_TRUE(Rewrite(&rewriter, &a, 0, Role::kMedia, true, 1000));
  rewriter.SelectLayer(1);
  Packet b(200, 40000, 180000);
  ASSERT_TRUE(Rewrite(&rewriter, &b, 1, Role::kMedia, true, 1033));
  Packet c(200, 40001, 183000);
  ASSERT_TRUE(Rewrite(&rewriter, &c, 1, Role::kMedia, false, 1066));

  // Lost output numbers map back to each layer's own numbers; unknown ones
  // are left out.
  auto by_source =
      rewriter.MapNack({a.sequence_number(), c.sequence_number(), 12345});
  // The unknown 12345 must not create an entry under any SSRC.
  ASSERT_EQ(2u, by_source.size());
  EXPECT_EQ(std::vector<uint16_t>{1000}, by_source[100]);
  EXPECT_EQ(std::vector<uint16_t>{40001}, by_source[200]);

  // The publisher's retransmission of 40001 reaches the subscriber on its
  // RTX SSRC carrying the number it knows; one of the old layer does not.
  Packet rtx(201, 7, 183000, {0x9c, 0x41, 0x41});
  // The payload starts with 0x9c41, which is 40001, the source number of c.
  ASSERT_TRUE(Rewrite(&rewriter, &rtx, 1, Role::kRtx, false, 1100));
  EXPECT_EQ(901u, rtx.ssrc());
  EXPECT_EQ(c.sequence_number(), rtx.original_sequence_number());
  EXPECT_EQ(c.timestamp(), rtx.timestamp());
  // 0x03e8 is 1000, the number of a, which was forwarded but belongs to the layer left behind.
  Packet old_rtx(101, 8, 90000, {0x03, 0xe8, 0x41});
  EXPECT_FALSE(Rewrite(&rewriter, &old_rtx, 0, Role::kRtx, false, 1100));
  // A retransmission from before the switch, on the new layer, neither.
  Packet early_rtx(201, 9, 170000, {0x9c, 0x3f, 0x41});
  // 0x9c3f is 39999, one before the key frame at 40000 that started this layer, so the subscriber
  // has no number for it.
  EXPECT_FALSE(Rewrite(&rewriter, &early_rtx, 1, Role::kRtx, false, 1100));

  uint32_t ssrc = 0;
  uint32_t timestamp = 0;
  // 183000 is c's source timestamp, so the report must map to c's output timestamp. Reports of a
  // layer no longer forwarded are refused.
  ASSERT_TRUE(rewriter.MapSenderReport(200, 183000, &ssrc, &timestamp));
  EXPECT_EQ(900u, ssrc);
  EXPECT_EQ(c.timestamp(), timestamp);
  EXPECT_FALSE(rewriter.MapSenderReport(100, 90000, &ssrc, &timestamp));
}

TEST(RtpStreamRewriterTest, OneStreamOnItsOwnSsrcsPassesUnchanged) {
  const StreamSsrcs stream = {500, 501, 502};
  // The only layer has the same SSRCs as the output, so nothing needs rewriting and no key frame
  // has to be awaited.
  RtpStreamRewriter rewriter({stream}, stream);
  ASSERT_TRUE(rewriter.passthrough());
  EXPECT_FALSE(rewriter.WaitsForKeyFrame());
  Packet fec(502, 3, 1234);
  const std::vector<uint8_t> before = fec.bytes;
  ASSERT_TRUE(Rewrite(&rewriter, &fec, 0, Role::kFec, false, 0));
  EXPECT_EQ(before, fec.bytes);
  // Numbers map to themselves under the media SSRC, even though neither packet was seen.
  EXPECT_EQ(std::vector<uint16_t>({4, 5}), rewriter.MapNack({4, 5})[500]);
}

TEST(RtpStreamRewriterTest, LayeredTracksForwardNoFec) {
  RtpStreamRewriter rewriter(kLayers, kOutput);
  Packet key(300, 1, 0);
  // Layer 2 is flowing after this, so the FEC packet isn't refused merely for want of a key frame.
  ASSERT_TRUE(Rewrite(&rewriter, &key, 2, Role::kMedia, true, 0));
  Packet fec(302, 1, 0);
  EXPECT_FALSE(Rewrite(&rewriter, &fec, 2, Role::kFec, false, 0));
}

// The low five bits of the first byte give the NAL type: 0x67 is 7 (SPS), 0x65 is 5 (IDR), 0x7c is
// 28 (FU-A) and 0x78 is 24 (STAP-A). In an FU-A the second byte holds the start bit and the real
// type, so 0x85 starts an IDR and 0x05 continues one. A STAP-A puts a two-byte size before each
// unit; the overlong case claims 9 bytes with one left.
TEST(H264KeyFrameTest, TellsWhereADecoderCanStart) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    bool key;
  } cases[] = {
      {"sps", {0x67, 0x42}, true},
      {"idr", {0x65, 0x88}, true},
      {"delta", {0x41, 0x9a}, false},
      {"fu-a idr start", {0x7c, 0x85, 0x88}, true},
      {"fu-a idr middle", {0x7c, 0x05, 0x88}, false},
      {"fu-a delta start", {0x7c, 0x81, 0x9a}, false},
      {"stap-a sps pps", {0x78, 0, 2, 0x67, 0x42, 0, 2, 0x68, 0xce}, true},
      {"stap-a delta", {0x78, 0, 2, 0x41, 0x9a}, false},
      {"stap-a overlong", {0x78, 0, 9, 0x67}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key,
              H264PayloadStartsKeyFrame(c.payload.data(), c.payload.size()))
        << c.name;
  }
}

}  // namespace
}  // namespace localroom
}  // namespace zelvo
