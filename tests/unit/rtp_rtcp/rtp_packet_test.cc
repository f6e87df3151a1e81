#include "modules/rtp_rtcp/source/rtp_packet.h"

#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"
#include "modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"

namespace webrtc {
namespace {

constexpr int kTransmissionOffsetId = 1;
constexpr int kAudioLevelId = 3;
constexpr int kTransportSequenceNumberId = 5;
constexpr int kMidId = 9;
constexpr int kTwoByteId = 16;

RtpHeaderExtensionMap TestExtensions() {
  RtpHeaderExtensionMap map;
  map.Register<TransmissionOffset>(kTransmissionOffsetId);
  map.Register<AudioLevel>(kAudioLevelId);
  map.Register<TransportSequenceNumber>(kTransportSequenceNumberId);
  map.Register<RtpMid>(kMidId);
  return map;
}

// A packet with CSRCs, one-byte extensions, a payload and padding, as a
// remote sender writes it.
const std::vector<uint8_t> kFullPacket = {
    0xB2, 0xE0, 0x12, 0x34,  // V=2 P X=1 CC=2, M=1 PT=96, seq 0x1234
    0x00, 0x01, 0x02, 0x03,  // timestamp
    0xDE, 0xAD, 0xBE, 0xEF,  // SSRC
    0x00, 0x00, 0x00, 0x11,  // CSRC 1
    0x00, 0x00, 0x00, 0x22,  // CSRC 2
    0xBE, 0xDE, 0x00, 0x02,  // one-byte profile, 2 words
    0x12, 0x00, 0x01, 0x02,  // id 1 len 3: toffset 0x000102
    0x30, 0x85, 0x00, 0x00,  // id 3 len 1: audio level VAD 5; 2 padding
    'p',  'a',  'y',  0x00,  // payload "pay", then padding
    0x00, 0x03,
};

TEST(RtpPacketTest, ParsesFullPacket) {
  RtpHeaderExtensionMap map = TestExtensions();
  RtpPacketReceived packet(&map);
  ASSERT_TRUE(packet.Parse(kFullPacket.data(), kFullPacket.size()));
  EXPECT_TRUE(packet.Marker());
  EXPECT_EQ(96, packet.PayloadType());
  EXPECT_EQ(0x1234, packet.SequenceNumber());
  EXPECT_EQ(0x00010203u, packet.Timestamp());
  EXPECT_EQ(0xDEADBEEFu, packet.Ssrc());
  EXPECT_EQ((std::vector<uint32_t>{0x11, 0x22}), packet.Csrcs());
  EXPECT_EQ(32u, packet.headers_size());
  EXPECT_EQ(3u, packet.payload_size());
  EXPECT_EQ(3u, packet.padding_size());
  EXPECT_EQ('p', packet.payload()[0]);
  int32_t offset = 0;
  EXPECT_TRUE(packet.GetExtension<TransmissionOffset>(&offset));
  EXPECT_EQ(0x102, offset);
  bool voice = false;
  uint8_t level = 0;
  EXPECT_TRUE(packet.GetExtension<AudioLevel>(&voice, &level));
  EXPECT_TRUE(voice);
  EXPECT_EQ(5, level);
  EXPECT_FALSE(packet.HasExtension<TransportSequenceNumber>());
}

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

class RtpPacketMalformedTest : public ::testing::TestWithParam<MalformedCase> {
};

TEST_P(RtpPacketMalformedTest, RefusesAndStaysEmpty) {
  RtpPacketReceived packet;
  const std::vector<uint8_t>& bytes = GetParam().bytes;
  EXPECT_FALSE(packet.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(12u, packet.size());
  EXPECT_EQ(0u, packet.payload_size());
  EXPECT_EQ(0u, packet.Ssrc());
}

std::vector<uint8_t> Header(uint8_t first_byte) {
  return {first_byte, 0x60, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a,
                            const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RtpPacketMalformedTest,
    ::testing::Values(
        MalformedCase{"empty", {}},
        MalformedCase{"short", {0x80, 0x60, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        MalformedCase{"version1", Header(0x40)},
        MalformedCase{"csrcs_past_end", Concat(Header(0x83), {0, 0, 0, 1})},
        MalformedCase{"extension_header_cut",
                      Concat(Header(0x90), {0xBE, 0xDE})},
        MalformedCase{
            "extension_past_end",
            Concat(Header(0x90), {0xBE, 0xDE, 0x00, 0x02, 0, 0, 0, 0})},
        MalformedCase{"padding_without_bytes", Header(0xA0)},
        MalformedCase{"padding_zero", Concat(Header(0xA0), {1, 2, 0})},
        MalformedCase{"padding_too_long", Concat(Header(0xA0), {1, 2, 9})}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
      return std::string(info.param.name);
    });

TEST(RtpPacketTest, KeepsPacketWhenAnExtensionElementIsBroken) {
  // The first element (id 5) is one byte, too short for its type; the
  // second (id 3) claims 8 bytes where 2 are left: the walk ends there, the
  // first element and the payload stay usable.
  std::vector<uint8_t> bytes = Concat(
      Header(0x90), {0xBE, 0xDE, 0x00, 0x01, 0x50, 0x07, 0x37, 0x00, 'x'});
  RtpHeaderExtensionMap map = TestExtensions();
  RtpPacketReceived packet(&map);
  ASSERT_TRUE(packet.Parse(bytes.data(), bytes.size()));
  uint16_t transport_seq = 0;
  EXPECT_FALSE(packet.GetExtension<TransportSequenceNumber>(&transport_seq));
  EXPECT_FALSE(packet.HasExtension<AudioLevel>());
  ASSERT_EQ(1u, packet.payload_size());
  EXPECT_EQ('x', packet.payload()[0]);
  EXPECT_TRUE(packet.HasRawExtension(5));
}

TEST(RtpPacketTest, BuildsAndParsesBackWithOneAndTwoByteExtensions) {
  RtpHeaderExtensionMap map = TestExtensions();
  RtpPacketToSend packet(&map);
  packet.SetPayloadType(111);
  packet.SetSequenceNumber(65535);
  packet.SetTimestamp(0xFFFFFFFF);
  packet.SetSsrc(0x01020304);
  packet.SetMarker(true);
  const uint32_t csrcs[] = {7};
  ASSERT_TRUE(packet.SetCsrcs(csrcs));
  ASSERT_TRUE(packet.SetExtension<AudioLevel>(true, 127));
  ASSERT_TRUE(packet.ReserveExtension<TransportSequenceNumber>());
  ASSERT_TRUE(packet.SetExtension<RtpMid>(std::string("video")));
  // One-byte elements hold at most 16 bytes with ids up to 14; this one
  // turns the block into the two-byte form and keeps the others.
  std::vector<uint8_t> long_value(20, 0xAB);
  auto raw = packet.AllocateRawExtension(kTwoByteId, long_value.size());
  ASSERT_EQ(long_value.size(), raw.size());
  std::copy(long_value.begin(), long_value.end(), raw.begin());
  ASSERT_TRUE(packet.SetExtension<TransportSequenceNumber>(uint16_t{0xBEEF}));
  uint8_t* payload = packet.AllocatePayload(4);
  ASSERT_NE(nullptr, payload);
  memcpy(payload, "data", 4);
  ASSERT_TRUE(packet.SetPadding(5));
  // No extension may be added once the payload is there.
  EXPECT_FALSE(packet.SetExtension<TransmissionOffset>(1));

  RtpPacketReceived parsed(&map);
  ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
  EXPECT_EQ(111, parsed.PayloadType());
  EXPECT_EQ(65535, parsed.SequenceNumber());
  EXPECT_EQ(0xFFFFFFFFu, parsed.Timestamp());
  EXPECT_EQ(0x01020304u, parsed.Ssrc());
  EXPECT_TRUE(parsed.Marker());
  EXPECT_EQ(std::vector<uint32_t>{7}, parsed.Csrcs());
  bool voice = false;
  uint8_t level = 0;
  EXPECT_TRUE(parsed.GetExtension<AudioLevel>(&voice, &level));
  EXPECT_EQ(127, level);
  uint16_t transport_seq = 0;
  EXPECT_TRUE(parsed.GetExtension<TransportSequenceNumber>(&transport_seq));
  EXPECT_EQ(0xBEEF, transport_seq);
  std::string mid;
  EXPECT_TRUE(parsed.GetExtension<RtpMid>(&mid));
  EXPECT_EQ("video", mid);
  auto parsed_raw = parsed.GetRawExtension(kTwoByteId);
  EXPECT_EQ(long_value,
            std::vector<uint8_t>(parsed_raw.begin(), parsed_raw.end()));
  ASSERT_EQ(4u, parsed.payload_size());
  EXPECT_EQ(0, memcmp(parsed.payload().data(), "data", 4));
  EXPECT_EQ(5u, parsed.padding_size());
  EXPECT_EQ(packet.headers_size(), parsed.headers_size());
}

TEST(RtpPacketTest, RefusesWhatDoesNotFitTheCapacity) {
  RtpHeaderExtensionMap map = TestExtensions();
  RtpPacketToSend packet(&map, 40);
  EXPECT_EQ(nullptr, packet.AllocatePayload(29));
  EXPECT_NE(nullptr, packet.AllocatePayload(28));
  EXPECT_FALSE(packet.SetPadding(1));
  // An RS-FEC packet: header, room for extensions and a full FEC payload.
  RtpPacketToSend fec(&map, 1540);
  ASSERT_TRUE(fec.ReserveExtension<TransportSequenceNumber>());
  ASSERT_TRUE(fec.ReserveExtension<TransmissionOffset>());
  EXPECT_NE(nullptr, fec.AllocatePayload(1468));
}

TEST(RtpPacketTest, CopyHeaderDropsPayloadAndPadding) {
  RtpHeaderExtensionMap map = TestExtensions();
  RtpPacketReceived source(&map);
  ASSERT_TRUE(source.Parse(kFullPacket.data(), kFullPacket.size()));
  RtpPacketToSend copy(&map);
  copy.CopyHeaderFrom(source);
  EXPECT_EQ(source.headers_size(), copy.size());
  EXPECT_EQ(0u, copy.padding_size());
  EXPECT_EQ(source.Ssrc(), copy.Ssrc());
  int32_t offset = 0;
  EXPECT_TRUE(copy.GetExtension<TransmissionOffset>(&offset));
  EXPECT_EQ(0x102, offset);
  RtpPacketReceived reparsed;
  EXPECT_TRUE(reparsed.Parse(copy.data(), copy.size()));
}

TEST(RtpHeaderExtensionMapTest, RegistersByUriAndRefusesConflicts) {
  RtpHeaderExtensionMap map;
  EXPECT_TRUE(map.RegisterByUri(3, RtpExtension::kAbsSendTimeUri));
  EXPECT_EQ(kRtpExtensionAbsoluteSendTime, map.GetType(3));
  EXPECT_FALSE(map.RegisterByUri(3, RtpExtension::kMidUri));
  EXPECT_FALSE(map.RegisterByUri(4, "urn:unknown"));
  EXPECT_FALSE(map.RegisterByUri(0, RtpExtension::kMidUri));
  EXPECT_FALSE(map.RegisterByUri(256, RtpExtension::kMidUri));
  EXPECT_EQ(kRtpExtensionNone, map.GetType(4));
  const RtpExtension negotiated[] = {{RtpExtension::kMidUri, 12},
                                     {RtpExtension::kVideoRotationUri, 13}};
  RtpHeaderExtensionMap from_list(negotiated);
  EXPECT_EQ(12, from_list.GetId(kRtpExtensionMid));
  EXPECT_EQ(13, from_list.GetId(kRtpExtensionVideoRotation));
}

TEST(RtpHeaderExtensionsTest, ValueCodecsRefuseWrongSizesAndRanges) {
  int32_t offset;
  EXPECT_TRUE(TransmissionOffset::Parse(std::vector<uint8_t>{0xFF, 0xFF, 0xFE},
                                        &offset));
  EXPECT_EQ(-2, offset);
  std::vector<uint8_t> three(3);
  EXPECT_FALSE(TransmissionOffset::Write(three, 0x00800000));
  EXPECT_TRUE(TransmissionOffset::Write(three, -0x00800000));
  EXPECT_FALSE(AbsoluteSendTime::Write(three, 0x01000000));
  PlayoutDelay delay;
  EXPECT_FALSE(PlayoutDelayLimits::Parse(std::vector<uint8_t>{0x00, 0x20, 0x01},
                                         &delay));  // min above max
  EXPECT_TRUE(PlayoutDelayLimits::Write(three, PlayoutDelay{100, 200}));
  EXPECT_TRUE(PlayoutDelayLimits::Parse(three, &delay));
  EXPECT_EQ(100, delay.min_ms);
  EXPECT_EQ(200, delay.max_ms);
  std::string mid;
  EXPECT_FALSE(RtpMid::Parse(std::vector<uint8_t>(17, 'a'), &mid));
  EXPECT_FALSE(RtpMid::Parse(std::vector<uint8_t>{0}, &mid));
  EXPECT_TRUE(RtpMid::Parse(std::vector<uint8_t>{'a', 0}, &mid));
  EXPECT_EQ("a", mid);
  int rotation;
  EXPECT_FALSE(VideoOrientation::Parse(std::vector<uint8_t>{}, &rotation));
  EXPECT_TRUE(VideoOrientation::Parse(std::vector<uint8_t>{3}, &rotation));
  EXPECT_EQ(270, rotation);
}

}  // namespace
}  // namespace webrtc
