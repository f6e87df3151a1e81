/*
 * Builds RTCP packets, parses the bytes back and compares the fields, then feeds damaged bytes to
 * the same parsers. A round trip goes from the setters through Build and ParseHeader to the packet
 * class's own Parse, so the common header is checked before the body. The compound test walks
 * several packets in one buffer by stepping from header to header. The malformed cases pair bytes
 * with a parser made by ParseAs, and a refusal at either stage passes.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr uint32_t kSenderSsrc = 0x12345678;
constexpr uint32_t kMediaSsrc = 0x23456789;

// Gives each field its own value, so that swapped or shifted fields show after parsing. The source
// is left to the caller to tell blocks apart.
ReportBlock MakeBlock(uint32_t ssrc) {
  ReportBlock block;
  block.SetMediaSsrc(ssrc);
  block.SetFractionLost(64);
  // The wire field is a signed 24-bit number, so a negative value checks that the sign survives
  // the trip.
  EXPECT_TRUE(block.SetCumulativeLost(-5));
  block.SetExtHighestSeqNum(0x10002);
  block.SetJitter(33);
  block.SetLastSr(0xABCD0123);
  block.SetDelayLastSr(0x00010000);
  return block;
}

// Expects the buffer to hold exactly one packet. Callers pass the temporary from Build and parse
// within the same full expression, so the bytes outlive any pointer the header keeps into them;
// storing the header for later would break that.
CommonHeader ParseHeader(const std::vector<uint8_t>& bytes) {
  CommonHeader header;
  EXPECT_TRUE(header.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes.size(), header.packet_size());
  return header;
}

TEST(RtcpPacketTest, SenderAndReceiverReportsRoundTrip) {
  SenderReport sr;
  sr.SetSenderSsrc(kSenderSsrc);
  // Eight different bytes, so a wrong byte order or swapped halves cannot go unnoticed.
  sr.SetNtp(0x0102030405060708ull);
  sr.SetRtpTimestamp(90000);
  sr.SetPacketCount(10);
  sr.SetOctetCount(12000);
  ASSERT_TRUE(sr.AddReportBlock(MakeBlock(kMediaSsrc)));
  ASSERT_TRUE(sr.AddReportBlock(MakeBlock(kMediaSsrc + 1)));
  SenderReport parsed_sr;
  ASSERT_TRUE(parsed_sr.Parse(ParseHeader(sr.Build())));
  EXPECT_EQ(kSenderSsrc, parsed_sr.sender_ssrc());
  EXPECT_EQ(0x0102030405060708ull, parsed_sr.ntp());
  EXPECT_EQ(90000u, parsed_sr.rtp_timestamp());
  EXPECT_EQ(10u, parsed_sr.sender_packet_count());
  EXPECT_EQ(12000u, parsed_sr.sender_octet_count());
  ASSERT_EQ(2u, parsed_sr.report_blocks().size());
  // The second block is the one checked, since it is found only if the first was skipped by the
  // right size.
  const ReportBlock& block = parsed_sr.report_blocks()[1];
  EXPECT_EQ(kMediaSsrc + 1, block.source_ssrc());
  EXPECT_EQ(64, block.fraction_lost());
  EXPECT_EQ(-5, block.cumulative_lost_signed());
  EXPECT_EQ(0x10002u, block.extended_high_seq_num());
  EXPECT_EQ(0xABCD0123u, block.last_sr());
  EXPECT_EQ(0x00010000u, block.delay_since_last_sr());

  ReceiverReport rr;
  rr.SetSenderSsrc(kSenderSsrc);
  ASSERT_TRUE(rr.AddReportBlock(MakeBlock(kMediaSsrc)));
  ReceiverReport parsed_rr;
  ASSERT_TRUE(parsed_rr.Parse(ParseHeader(rr.Build())));
  EXPECT_EQ(kSenderSsrc, parsed_rr.sender_ssrc());
  ASSERT_EQ(1u, parsed_rr.report_blocks().size());
  EXPECT_EQ(33u, parsed_rr.report_blocks()[0].jitter());

  ReportBlock too_lossy;
  // 0x800000 is 8388608, one more than the largest signed 24-bit value, 8388607.
  EXPECT_FALSE(too_lossy.SetCumulativeLost(0x800000));
  ReceiverReport full;
  // Fills the report to its limit, so that the next block must be refused. The header's count
  // field has only five bits.
  for (size_t i = 0; i < ReceiverReport::kMaxNumberOfReportBlocks; ++i)
    ASSERT_TRUE(full.AddReportBlock(MakeBlock(static_cast<uint32_t>(i))));
  EXPECT_FALSE(full.AddReportBlock(MakeBlock(99)));
}

TEST(RtcpPacketTest, SdesAndByeRoundTrip) {
  Sdes sdes;
  ASSERT_TRUE(sdes.AddCName(kSenderSsrc, "abc"));
  ASSERT_TRUE(sdes.AddCName(kMediaSsrc, "a-longer-cname-value"));
  EXPECT_FALSE(sdes.AddCName(1, ""));
  // The item length is a single byte, so 255 characters is the most a name can have.
  EXPECT_FALSE(sdes.AddCName(1, std::string(256, 'x')));
  std::vector<uint8_t> sdes_bytes = sdes.Build();
  // Each chunk ends in at least one zero byte and is filled up to a multiple of four. The first
  // takes 4 + 2 + 3 = 9 bytes, padded to 12; the second 4 + 2 + 20 = 26, padded to 28. With the
  // 4-byte header that makes 44.
  EXPECT_EQ(0u, sdes_bytes.size() % 4);
  Sdes parsed_sdes;
  ASSERT_TRUE(parsed_sdes.Parse(ParseHeader(sdes_bytes)));
  ASSERT_EQ(2u, parsed_sdes.chunks().size());
  EXPECT_EQ("abc", parsed_sdes.chunks()[0].cname);
  EXPECT_EQ(kMediaSsrc, parsed_sdes.chunks()[1].ssrc);
  EXPECT_EQ("a-longer-cname-value", parsed_sdes.chunks()[1].cname);

  Bye bye;
  bye.SetSenderSsrc(kSenderSsrc);
  // On the wire the sender's SSRC comes first in the same list, yet csrcs() must return just these
  // two.
  ASSERT_TRUE(bye.SetCsrcs({1, 2}));
  bye.SetReason("bye now");
  Bye parsed_bye;
  ASSERT_TRUE(parsed_bye.Parse(ParseHeader(bye.Build())));
  EXPECT_EQ(kSenderSsrc, parsed_bye.sender_ssrc());
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), parsed_bye.csrcs());
  EXPECT_EQ("bye now", parsed_bye.reason());
}

TEST(RtcpPacketTest, FeedbackMessagesRoundTrip) {
  Nack nack;
  nack.SetSenderSsrc(kSenderSsrc);
  nack.SetMediaSsrc(kMediaSsrc);
  // Wraps around 65535 and needs two items.
  const std::vector<uint16_t> lost = {65534, 65535, 0, 3, 15, 40};
  // An item names one id and has a 16-bit mask for the 16 ids after it. Counted from 65534, id 3
  // is 5 ahead and fits the mask; 15 is 17 ahead and starts another item, and 40 is 25 past that
  // and starts one more. The parsed list must come back in the same wrapped order, not sorted by
  // value.
  nack.SetPacketIds(lost);
  Nack parsed_nack;
  ASSERT_TRUE(parsed_nack.Parse(ParseHeader(nack.Build())));
  EXPECT_EQ(kMediaSsrc, parsed_nack.media_ssrc());
  EXPECT_EQ(lost, parsed_nack.packet_ids());

  Pli pli;
  pli.SetSenderSsrc(kSenderSsrc);
  pli.SetMediaSsrc(kMediaSsrc);
  Pli parsed_pli;
  ASSERT_TRUE(parsed_pli.Parse(ParseHeader(pli.Build())));
  EXPECT_EQ(kMediaSsrc, parsed_pli.media_ssrc());

  Fir fir;
  fir.SetSenderSsrc(kSenderSsrc);
  // A FIR names its target inside the request entry, along with a sequence number, so no media
  // SSRC is set on the message itself.
  fir.AddRequestTo(kMediaSsrc, 7);
  Fir parsed_fir;
  ASSERT_TRUE(parsed_fir.Parse(ParseHeader(fir.Build())));
  ASSERT_EQ(1u, parsed_fir.requests().size());
  EXPECT_EQ(kMediaSsrc, parsed_fir.requests()[0].ssrc);
  EXPECT_EQ(7, parsed_fir.requests()[0].seq_nr);
  // A PLI is not a FIR, though both are payload-specific feedback.
  EXPECT_FALSE(parsed_fir.Parse(ParseHeader(pli.Build())));

  Remb remb;
  remb.SetSenderSsrc(kSenderSsrc);
  // The mantissa has 18 bits and holds at most 262143, so the value is shifted by 14: 2500000000 /
  // 16384 is about 152587.9. Dropping the fraction costs less than one step of 16384, which is
  // within the 19073 allowed below.
  remb.SetBitrateBps(2500000000ll);  // needs an exponent
  ASSERT_TRUE(remb.SetSsrcs({kMediaSsrc, kMediaSsrc + 1}));
  Remb parsed_remb;
  ASSERT_TRUE(parsed_remb.Parse(ParseHeader(remb.Build())));
  // Mantissa precision: within 2^-17 of the value.
  EXPECT_NEAR(2500000000.0, parsed_remb.bitrate_bps(), 2500000000.0 / 131072);
  EXPECT_EQ((std::vector<uint32_t>{kMediaSsrc, kMediaSsrc + 1}),
            parsed_remb.ssrcs());
}

TEST(RtcpPacketTest, CompoundPacketWalksEveryPart) {
  ReceiverReport rr;
  rr.SetSenderSsrc(kSenderSsrc);
  Sdes sdes;
  sdes.AddCName(kSenderSsrc, "cname");
  Pli pli;
  pli.SetMediaSsrc(kMediaSsrc);
  CompoundPacket compound;
  compound.Append(&rr);
  compound.Append(&sdes);
  compound.Append(&pli);
  std::vector<uint8_t> bytes = compound.Build();
  // The parts are laid end to end with no header of their own for the compound, so the sizes
  // simply add up.
  ASSERT_EQ(rr.BlockLength() + sdes.BlockLength() + pli.BlockLength(),
            bytes.size());
  std::vector<uint8_t> types;
  const uint8_t* pos = bytes.data();
  const uint8_t* end = bytes.data() + bytes.size();
  while (pos < end) {
    CommonHeader header;
    // Gets only the bytes that remain, so a length running past the end fails here. The assertion
    // leaves the test, which also ends the loop.
    ASSERT_TRUE(header.Parse(pos, end - pos));
    types.push_back(header.type());
    pos = header.NextPacket();
  }
  EXPECT_EQ((std::vector<uint8_t>{201, 202, 206}), types);
}

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Parses the bytes (whose header is valid) as the packet class concerned.
  std::function<bool(const CommonHeader&)> parse;
};

class RtcpMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

// Runs one malformed case. When the header is refused the case's parser is never called, so such a
// case passes whichever packet class it names.
TEST_P(RtcpMalformedTest, Refused) {
  const MalformedCase& c = GetParam();
  CommonHeader header;
  if (!header.Parse(c.bytes.data(), c.bytes.size()))
    return;  // refused at the header already
  EXPECT_FALSE(c.parse(header));
}

// Wraps each packet class in the same callable type, so that one table can hold cases for
// different classes. Each call parses into a new Packet, so nothing carries over.
template <typename Packet>
std::function<bool(const CommonHeader&)> ParseAs() {
  return [](const CommonHeader& header) {
    Packet packet;
    return packet.Parse(header);
  };
}

// The length field counts 32-bit words after the first, so 0, 1 announces 8 bytes. A new case
// aimed at a packet body must keep that field in step with its array; otherwise the header is
// refused first and the body check is never reached. For example, rr_block_count_past_end has a
// correct length of 8 bytes but announces one report block, which alone needs 24.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    RtcpMalformedTest,
    ::testing::Values(
        MalformedCase{"empty", {}, ParseAs<ReceiverReport>()},
        MalformedCase{"version1",
                      {0x40, 201, 0, 1, 0, 0, 0, 1},
                      ParseAs<ReceiverReport>()},
        MalformedCase{"length_past_end",
                      {0x80, 201, 0, 5, 0, 0, 0, 1},
                      ParseAs<ReceiverReport>()},
        MalformedCase{"padding_zero",
                      {0xA0, 201, 0, 1, 0, 0, 0, 0},
                      ParseAs<ReceiverReport>()},
        MalformedCase{"padding_too_long",
                      {0xA0, 201, 0, 1, 0, 0, 0, 9},
                      ParseAs<ReceiverReport>()},
        MalformedCase{"rr_block_count_past_end",
                      {0x81, 201, 0, 1, 0, 0, 0, 1},
                      ParseAs<ReceiverReport>()},
        MalformedCase{"sr_too_short",
                      {0x80, 200, 0, 1, 0, 0, 0, 1},
                      ParseAs<SenderReport>()},
        MalformedCase{"sdes_item_past_end",
                      {0x81, 202, 0, 2, 0, 0, 0, 1, 1, 9, 'a', 'b'},
                      ParseAs<Sdes>()},
        MalformedCase{"sdes_no_terminator",
                      {0x81, 202, 0, 2, 0, 0, 0, 1, 1, 2, 'a', 'b'},
                      ParseAs<Sdes>()},
        MalformedCase{"bye_reason_past_end",
                      {0x81, 203, 0, 2, 0, 0, 0, 1, 9, 'a', 'b', 'c'},
                      ParseAs<Bye>()},
        MalformedCase{"nack_without_items",
                      {0x81, 205, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2},
                      ParseAs<Nack>()},
        MalformedCase{"pli_too_short",
                      {0x81, 206, 0, 1, 0, 0, 0, 1},
                      ParseAs<Pli>()},
        MalformedCase{"fir_partial_item",
                      {0x84, 206, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
                      ParseAs<Fir>()},
        MalformedCase{"remb_wrong_identifier",
                      {0x8F, 206, 0,   4,   0,   0,   0, 1, 0, 0,
                       0,    0,   'R', 'E', 'M', 'X', 0, 0, 0, 0},
                      ParseAs<Remb>()},
        MalformedCase{"remb_ssrc_count_mismatch",
                      {0x8F, 206, 0,   4,   0,   0,   0, 1, 0, 0,
                       0,    0,   'R', 'E', 'M', 'B', 2, 0, 0, 0},
                      ParseAs<Remb>()},
        MalformedCase{"remb_exponent_overflow",
                      {0x8F, 206, 0,   4,   0,   0,   0, 1,    0,    0,
                       0,    0,   'R', 'E', 'M', 'B', 0, 0xFF, 0xFF, 0xFF},
                      ParseAs<Remb>()}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
      // The case name becomes part of the test name, so it must be unique and hold only letters,
      // digits and underscores.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtcp
}  // namespace webrtc
