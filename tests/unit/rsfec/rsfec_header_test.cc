// The "rsfec-01" payload as the encoder writes it and the header reader
// parses it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rsfec_format.h"
#include "modules/rtp_rtcp/source/rsfec_header_reader.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"
#include "tests/unit/rsfec/rsfec_test_helpers.h"

namespace webrtc {
namespace rsfec_test {
namespace {

using FecPacket = RSForwardErrorCorrection::GenerateFecPacket;

uint16_t Read16(const uint8_t* p) {
  return ByteReader<uint16_t>::ReadBigEndian(p);
}
uint32_t Read32(const uint8_t* p) {
  return ByteReader<uint32_t>::ReadBigEndian(p);
}

// Each test gets one coder and one output list, and both live across all Encode calls in that
// test. The FEC sequence counter therefore carries on from one group to the next, so tests read it
// before encoding instead of assuming a value.
class RsFecEncoderTest : public ::testing::Test {
 protected:
  RsFecEncoderTest()
      : random_(42),
        coder_(RSForwardErrorCorrection::CreateRsFec(kFecSsrc,
                                                     kMediaSsrc,
                                                     kFirstFecSeq)) {}

  // Returns 0 on success, which includes a group too small to get FEC, and -1 on refusal. Either
  // way fec_ afterwards describes this call alone; results of an earlier call do not pile up in
  // it.
  int Encode(const PacketList& media) {
    return coder_->EncodeRsFec(media, 0, kFecMaskRandom, &fec_);
  }

  // Two below the 16-bit limit, so the first group encoded already wraps: four FEC packets take
  // 65534, 65535, 0 and 1.
  static constexpr uint16_t kFirstFecSeq = 65534;
  Random random_;
  std::unique_ptr<RSForwardErrorCorrection> coder_;
  // Bare pointers that the tests read but never delete. Read them before the next Encode call,
  // which replaces the list.
  std::list<FecPacket*> fec_;
};

TEST(RsFecPacketCountTest, FollowsTheThirtyPercentRule) {
  // Indexed by media count. Below 4 there is no FEC; from 4 on it is 30 percent rounded down, but
  // at least 2. So 9 gives 2 (2.7), 13 gives 3 (3.9) and 20 gives 6.
  const size_t expected[] = {0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 3,
                             3, 3, 3, 4, 4, 4, 5, 5, 5, 6};
  for (size_t m = 0; m < sizeof(expected) / sizeof(expected[0]); ++m)
    EXPECT_EQ(expected[m], RsFecPacketCount(m)) << "media " << m;
}

TEST_F(RsFecEncoderTest, HeaderKnownAnswers) {
  struct Case {
    const char* name;
    std::vector<uint16_t> seq_nums;
    size_t header_size;
    // The top bit is K, which announces the long mask. Offset i from the first sequence number,
    // for 0 to 14, is bit 14 - i, so {7, 8, 10, 11} has offsets 0, 1, 3, 4 and sets 0x4000,
    // 0x2000, 0x0800 and 0x0400.
    uint16_t mask_word;  // Bytes 10-11.
    // Offset i from 15 to 45 is bit 45 - i and the top bit stays clear. In the gap case 116 - 100
    // = 16 gives bit 29, 0x20000000.
    uint32_t long_mask;  // Bytes 12-15 when K is set.
  };
  std::vector<uint16_t> consecutive15, consecutive16, wrap;
  for (uint16_t i = 0; i < 16; ++i) {
    if (i < 15)
      consecutive15.push_back(1000 + i);
    consecutive16.push_back(1000 + i);
    // Runs 65530 to 65535, then 0 to 9. Offsets taken modulo 65536 are still 0 to 15, so the masks
    // must equal those of 16 consecutive packets.
    wrap.push_back(static_cast<uint16_t>(65530 + i));
  }
  const Case cases[] = {
      {"15 consecutive", consecutive15, 16, 0x7fff, 0},
      {"16 consecutive", consecutive16, 20, 0xffff, 0x40000000},
      {"gap",
       {100, 101, 102, 103, 104, 116, 117, 118, 119, 120},
       20,
       0x8000 | 0x7c00,
       0x20000000 | 0x10000000 | 0x08000000 | 0x04000000 | 0x02000000},
      {"sequence wrap", wrap, 20, 0xffff, 0x40000000},
      {"four", {7, 8, 10, 11}, 16, 0x4000 | 0x2000 | 0x0800 | 0x0400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PacketList media = MakeGroup(c.seq_nums, &random_);
    // Must be read before Encode, which moves the counter past the numbers it hands out.
    const uint16_t fec_base = coder_->next_fec_seq_num();
    ASSERT_EQ(0, Encode(media));
    const size_t n = RsFecPacketCount(media.size());
    ASSERT_EQ(n, fec_.size());
    const FecPacket* first = fec_.front();
    const uint8_t* d = first->data;
    EXPECT_EQ(0u, Read32(d));
    EXPECT_EQ(kMediaSsrc, Read32(d + 4));
    EXPECT_EQ(c.seq_nums.front(), Read16(d + 8));
    EXPECT_EQ(c.mask_word, Read16(d + 10));
    if (c.header_size == 20)
      EXPECT_EQ(c.long_mask, Read32(d + 12));
    // The last four header bytes hold the FEC base and the FEC mask, so they sit at 12 after a
    // short media mask and at 16 after a long one.
    EXPECT_EQ(fec_base, Read16(d + c.header_size - 4));
    // Sets n bits downwards from bit 14. For n = 4, 0x7fff >> 4 is 0x07ff, which leaves 0x7800.
    EXPECT_EQ(static_cast<uint16_t>(0x7fff & ~(0x7fff >> n)),
              Read16(d + c.header_size - 2));
    // The length list follows the header, in sequence order.
    size_t j = 0;
    for (const auto& packet : media) {
      EXPECT_EQ(packet->length - packet->header_length,
                Read16(d + c.header_size + 2 * j++));
    }
    // Kept as uint16_t so that the increment wraps from 65535 to 0 as the coder's counter does.
    uint16_t seq = fec_base;
    for (const FecPacket* fec : fec_) {
      EXPECT_EQ(seq++, fec->seq_num);
      EXPECT_EQ(c.header_size + 2 * media.size() + kRsFecBlockBytes,
                fec->length);
      // Every FEC packet of a group carries the same header and lengths.
      EXPECT_EQ(0, std::memcmp(d, fec->data, c.header_size + 2 * j));
    }
    EXPECT_EQ(seq, coder_->next_fec_seq_num());
  }
}

TEST_F(RsFecEncoderTest, FirstRecoveryBlockIsTheXorOfTheMediaBlocks) {
  PacketList media = MakeGroup(500, 10, &random_);
  // Copies the whole buffer, not just the packet length, so a write past the end of the packet is
  // noticed too.
  std::vector<std::vector<uint8_t>> before;
  for (const auto& packet : media)
    before.emplace_back(packet->data, packet->data + sizeof(packet->data));
  ASSERT_EQ(0, Encode(media));
  ASSERT_EQ(3u, fec_.size());

  std::vector<uint8_t> parity(kRsFecBlockBytes, 0);
  size_t j = 0;
  for (const auto& packet : media) {
    // The media buffers are untouched.
    EXPECT_EQ(
        0, std::memcmp(before[j++].data(), packet->data, sizeof(packet->data)));
    uint8_t block[kRsFecBlockBytes];
    RsFecBuildMediaBlock(packet->data, packet->header_length,
                         packet->length - packet->header_length, 0, kMediaSsrc,
                         block);
    EXPECT_EQ(packet->data[0], block[0]);
    // Only the marker bit of byte 1 enters the block; the payload type bits are dropped.
    EXPECT_EQ(packet->data[1] & 0x80, block[1]);
    EXPECT_EQ(0, block[2] | block[3]);
    for (size_t i = 0; i < kRsFecBlockBytes; ++i)
      parity[i] ^= block[i];
  }
  // Ten consecutive packets fit the short mask, so the block starts at 16 + 20 = 36.
  const size_t offset = 16 + 2 * media.size();
  EXPECT_EQ(0, std::memcmp(parity.data(), fec_.front()->data + offset,
                           kRsFecBlockBytes));
}

TEST_F(RsFecEncoderTest, RefusedGroups) {
  LogCapture log;
  // Too few packets for any FEC packet.
  EXPECT_EQ(0, Encode(MakeGroup(1, 3, &random_)));
  EXPECT_TRUE(fec_.empty());

  EXPECT_EQ(-1, Encode(MakeGroup(1, 21, &random_)));
  EXPECT_TRUE(
      log.Contains("Can't protect 21 media packets per frame. Max is 20."));

  PacketList runt = MakeGroup(1, 4, &random_);
  // One byte short of the 12-byte fixed RTP header.
  runt.back()->length = 11;
  EXPECT_EQ(-1, Encode(runt));
  EXPECT_TRUE(
      log.Contains("Media packet 11 bytes is smaller than RTP header."));

  // A span of 47 sequence numbers: the counter values are still spent.
  const uint16_t before = coder_->next_fec_seq_num();
  // 246 - 200 is offset 46, one past the last offset the long mask can express.
  EXPECT_EQ(-1, Encode(MakeGroup({200, 201, 202, 246}, &random_)));
  EXPECT_TRUE(fec_.empty());
  EXPECT_TRUE(log.Contains(
      "FinalizeFecHeader meet big gap media seq 200-246,limit 46"));
  // The sum is an int, so the cast is needed for a counter near the limit: 65534 + 2 must compare
  // as 0, not 65536.
  EXPECT_EQ(static_cast<uint16_t>(before + 2), coder_->next_fec_seq_num());
  // A span of 46 is fine.
  EXPECT_EQ(0, Encode(MakeGroup({200, 201, 202, 245}, &random_)));
  EXPECT_EQ(2u, fec_.size());
  // Out of order: the length list would not match the mask.
  EXPECT_EQ(-1, Encode(MakeGroup({300, 302, 301, 303}, &random_)));
  // The accepted group before this left two packets in the list, so this also shows that a refusal
  // clears it.
  EXPECT_TRUE(fec_.empty());
}

TEST_F(RsFecEncoderTest, PacketTooLargeForABlockIsNotProtected) {
  LogCapture log;
  PacketList media = MakeGroup(10, 5, &random_);
  MediaSpec big;
  big.seq_num = 15;
  big.payload_size = kRsFecMaxPayloadBytes + 1;
  media.push_back(MakeMediaPacket(big, &random_));
  ASSERT_EQ(0, Encode(media));
  // Five and six media packets both give 2 FEC packets, so this count cannot tell whether the big
  // one was dropped. The mask can: 0x7c00 lists offsets 0 to 4, and 0x7e00 adds offset 5.
  ASSERT_EQ(2u, fec_.size());
  // Five packets listed, offsets 0..4.
  EXPECT_EQ(0x7c00, Read16(fec_.front()->data + 10));
  EXPECT_TRUE(
      log.Contains("does not fit a 1408-byte block and is not protected"));

  // The largest payload a block carries is protected.
  big.payload_size = kRsFecMaxPayloadBytes;
  media.back() = MakeMediaPacket(big, &random_);
  ASSERT_EQ(0, Encode(media));
  EXPECT_EQ(0x7e00, Read16(fec_.front()->data + 10));
}

class RsFecHeaderReaderTest : public ::testing::Test {
 protected:
  bool Read(const std::vector<uint8_t>& payload, RsFecHeader* header) {
    // What does not fit the packet buffer never reaches the reader.
    Packet packet;
    // The cap keeps the copy inside the packet buffer when a test payload is longer.
    packet.length = std::min(payload.size(), sizeof(packet.data));
    std::memcpy(packet.data, payload.data(), packet.length);
    return reader_.ReadFecHeader(packet, header);
  }

  RSFecHeaderReader reader_{20, 10};
};

TEST_F(RsFecHeaderReaderTest, ReadsWhatTheEncoderWrote) {
  Random random(5);
  auto coder = RSForwardErrorCorrection::CreateRsFec(kFecSsrc, kMediaSsrc, 77);
  const PacketList media =
      MakeGroup({100, 101, 102, 103, 104, 116, 117, 118, 119, 120}, &random);
  std::list<RSForwardErrorCorrection::GenerateFecPacket*> fec;
  ASSERT_EQ(0, coder->EncodeRsFec(media, 0, kFecMaskRandom, &fec));
  RsFecHeader header;
  // Reads the last packet of the group on purpose: the base is still 77, the group's first FEC
  // number, not the packet's own 79.
  ASSERT_TRUE(reader_.ReadFecHeader(*fec.back(), &header));
  EXPECT_EQ(0u, header.timestamp_offset);
  EXPECT_EQ(kMediaSsrc, header.protected_ssrc);
  EXPECT_EQ(100, header.media_base);
  // Two bytes of mask word plus four of long mask, needed because offsets 16 to 20 lie beyond 14.
  EXPECT_EQ(6u, header.media_mask_size);
  EXPECT_EQ(20u, header.header_size);
  EXPECT_EQ(std::vector<uint8_t>({0, 1, 2, 3, 4, 16, 17, 18, 19, 20}),
            header.media_offsets);
  EXPECT_EQ(77, header.fec_base);
  // Three FEC packets are 0x7000 on the wire; the reader returns them in the low bits.
  EXPECT_EQ(0x7, header.fec_mask);
  size_t j = 0;
  for (const auto& packet : media) {
    EXPECT_EQ(packet->length - packet->header_length,
              header.payload_lengths[j++]);
  }
}

TEST_F(RsFecHeaderReaderTest, RefusesTruncatedAndImpossiblePayloads) {
  LogCapture log;
  // Short header, one media packet at offset 0, FEC index 0.
  std::vector<uint8_t> short_header = {0, 0,    0, 0, 1, 2,    3, 4, 0,
                                       9, 0x40, 0, 0, 5, 0x40, 0, 0, 20};
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    bool accepted;
  };
  // The 16-byte header and one length use up 18 bytes, so this adds the first byte of block data.
  // One such byte is enough for the reader to accept.
  std::vector<uint8_t> nineteen = short_header;
  nineteen.push_back(0);
  std::vector<uint8_t> long_mask_19 = nineteen;
  // Setting K makes the header 20 bytes, more than the payload has.
  long_mask_19[10] = 0xc0;
  std::vector<uint8_t> two_listed = nineteen;
  two_listed[10] = 0x60;  // Offsets 0 and 1 but one length.
  std::vector<uint8_t> oversize = nineteen;
  oversize[16] = 0x05;
  oversize[17] = 0x75;  // 1397 bytes.
  std::vector<uint8_t> largest = oversize;
  largest[17] = 0x74;  // 1396 bytes.
  // The format addresses 46 media packets, but a group of more than the
  // coder's 20 is none an encoder of the format writes.
  std::vector<uint8_t> all_offsets(20 + 2 * 46 + kRsFecBlockBytes, 0);
  all_offsets[10] = 0xff;
  all_offsets[11] = 0xff;
  // The top bit stays clear; the other 31 bits are offsets 15 to 45, which with the first 15 make
  // 46.
  all_offsets[12] = 0x7f;
  all_offsets[13] = all_offsets[14] = all_offsets[15] = 0xff;
  all_offsets[18] = 0x40;
  // Twenty packets: offsets 0..14 and 41..45.
  std::vector<uint8_t> twenty(20 + 2 * 20 + kRsFecBlockBytes, 0);
  twenty[10] = 0xff;
  twenty[11] = 0xff;
  twenty[15] = 0x1f;
  twenty[18] = 0x40;
  std::vector<uint8_t> twenty_one = twenty;
  twenty_one[15] = 0x3f;
  // Makes room for the 21st length, so the list is complete and the packet count is the reason for
  // refusal.
  twenty_one.insert(twenty_one.begin() + 20, {0, 0});
  std::vector<uint8_t> no_media = nineteen;
  no_media[10] = 0;
  const Case cases[] = {
      {"18 bytes", short_header, false},
      {"19 bytes", nineteen, true},
      {"long mask in 19 bytes", long_mask_19, false},
      {"length list cut short", two_listed, false},
      {"listed payload past the block", oversize, false},
      {"largest listed payload", largest, true},
      {"20 media packets up to offset 45", twenty, true},
      {"21 media packets", twenty_one, false},
      {"46 media packets", all_offsets, false},
      {"no media packet", no_media, false},
  };
  for (const Case& c : cases) {
    RsFecHeader header;
    EXPECT_EQ(c.accepted, Read(c.payload, &header)) << c.name;
  }
  EXPECT_TRUE(log.Contains("Discarding truncated RSFEC packet."));
  EXPECT_TRUE(
      log.Contains("Discarding RSFEC packet protecting 21 media packets, "
                   "limit 20."));
  RsFecHeader header;
  ASSERT_TRUE(Read(twenty, &header));
  EXPECT_EQ(20u, header.media_offsets.size());
  // Entries 0 to 14 come from the mask word, so entry 15 is the first one taken from the long
  // mask.
  EXPECT_EQ(41, header.media_offsets[15]);
  EXPECT_EQ(45, header.media_offsets.back());
}

}  // namespace
}  // namespace rsfec_test
}  // namespace webrtc
