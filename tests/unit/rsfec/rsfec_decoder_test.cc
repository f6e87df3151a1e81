// The decoding half of the RS-FEC coder, fed by its own encoder the way the
// RS-FEC receiver feeds it.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rsfec_format.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"
#include "system_wrappers/include/clock.h"
#include "tests/unit/rsfec/rsfec_test_helpers.h"

namespace webrtc {
namespace rsfec_test {
namespace {

using FecPacket = RSForwardErrorCorrection::GenerateFecPacket;
using RecoveredPacketList = RSForwardErrorCorrection::RecoveredPacketList;

// A clock that moves on by a fixed step every time it is read, so that
// every decode seems to take that long.
class SteppingClock : public Clock {
 public:
  explicit SteppingClock(int64_t step_ms) : step_us_(step_ms * 1000) {}
  int64_t TimeInMicroseconds() override {
    now_us_ += step_us_;
    return now_us_;
  }

 private:
  const int64_t step_us_;
  int64_t now_us_ = 1000000;
};

// One encoded group: the media packets as sent and copies of their FEC
// packets (the coder's buffers are reused by the next encode).
struct EncodedGroup {
  PacketList media;
  std::vector<std::vector<uint8_t>> fec;
  std::vector<uint16_t> fec_seq;

  ReceivedPacket Fec(size_t i) const {
    return ReceivedFecBytes(fec[i], fec_seq[i]);
  }
  ReceivedPacket Media(size_t j, size_t padding = 0) const {
    auto it = media.begin();
    std::advance(it, j);
    return ReceivedMedia(**it, padding);
  }
  const Packet& Sent(size_t j) const {
    auto it = media.begin();
    std::advance(it, j);
    return **it;
  }
};

class RsFecDecoderTest : public ::testing::Test {
 protected:
  explicit RsFecDecoderTest(Clock* clock = nullptr)
      : random_(1234),
        clock_(1000000),
        encoder_(
            RSForwardErrorCorrection::CreateRsFec(kFecSsrc, kMediaSsrc, 100)),
        decoder_(
            RSForwardErrorCorrection::CreateRsFec(kFecSsrc,
                                                  kMediaSsrc,
                                                  0,
                                                  clock ? clock : &clock_)) {}

  EncodedGroup Encode(PacketList media,
                      RSForwardErrorCorrection* encoder = nullptr) {
    EncodedGroup group;
    group.media = std::move(media);
    std::list<FecPacket*> fec;
    EXPECT_EQ(0, (encoder ? encoder : encoder_.get())
                     ->EncodeRsFec(group.media, 0, kFecMaskRandom, &fec));
    for (const FecPacket* packet : fec) {
      group.fec.emplace_back(packet->data, packet->data + packet->length);
      group.fec_seq.push_back(packet->seq_num);
    }
    return group;
  }

  // What the RS-FEC receiver does after each decode: drop claimed entries,
  // hand on and drop rebuilt ones.
  void Feed(const ReceivedPacket& packet) {
    decoder_->DecodeRsFec(packet, &list_);
    for (auto it = list_.begin(); it != list_.end();) {
      if ((*it)->claimed) {
        it = list_.erase(it);
      } else if (!(*it)->returned) {
        (*it)->returned = true;
        const Packet& rebuilt = *(*it)->pkt;
        recovered_[(*it)->seq_num].push_back(
            std::vector<uint8_t>(rebuilt.data, rebuilt.data + rebuilt.length));
        it = list_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void ExpectRecovered(const EncodedGroup& group, size_t j) {
    const Packet& sent = group.Sent(j);
    const auto it = recovered_.find(SeqNum(sent));
    ASSERT_NE(recovered_.end(), it) << "seq " << SeqNum(sent);
    ASSERT_EQ(1u, it->second.size()) << "seq " << SeqNum(sent);
    EXPECT_EQ(ExpectedRecovery(sent), it->second.front())
        << "seq " << SeqNum(sent);
  }

  Random random_;
  SimulatedClock clock_;
  std::unique_ptr<RSForwardErrorCorrection> encoder_;
  std::unique_ptr<RSForwardErrorCorrection> decoder_;
  RecoveredPacketList list_;
  std::map<uint16_t, std::vector<std::vector<uint8_t>>> recovered_;
};

TEST_F(RsFecDecoderTest, TwoOfSixLostAreRebuiltWhenTheSecondFecPacketArrives) {
  const EncodedGroup group = Encode(MakeGroup(1, 6, &random_));
  ASSERT_EQ(2u, group.fec.size());
  for (size_t j : {0, 1, 3, 5})
    Feed(group.Media(j));
  Feed(group.Fec(0));
  EXPECT_TRUE(recovered_.empty());
  Feed(group.Fec(1));
  EXPECT_EQ(2u, recovered_.size());
  ExpectRecovered(group, 2);
  ExpectRecovered(group, 4);
  EXPECT_EQ(2u, decoder_->total_recovered_packets());
  EXPECT_EQ(0u, decoder_->group_count());
}

TEST_F(RsFecDecoderTest, RecoversEveryLossPatternTheFecCountAllows) {
  // Groups of every size the encoder makes, with as many losses as FEC
  // packets, spread over media and FEC packets.
  for (size_t count = 4; count <= kRsFecMaxMediaPacketsPerGroup; ++count) {
    const uint16_t first = static_cast<uint16_t>(65500 + 37 * count);
    const EncodedGroup group = Encode(MakeGroup(first, count, &random_));
    const size_t n = group.fec.size();
    std::vector<bool> lost(count + n, false);
    for (size_t i = 0; i < n; ++i)
      lost[random_.Rand(0, static_cast<int>(count + n - 1))] = true;
    for (size_t j = 0; j < count; ++j) {
      if (!lost[j])
        Feed(group.Media(j));
    }
    for (size_t i = 0; i < n; ++i) {
      if (!lost[count + i])
        Feed(group.Fec(i));
    }
    for (size_t j = 0; j < count; ++j) {
      if (lost[j])
        ExpectRecovered(group, j);
    }
    list_.clear();
  }
}

TEST_F(RsFecDecoderTest, PayloadTypeIsLearnedFromTheFirstMediaPacket) {
  const EncodedGroup group = Encode(MakeGroup(50, 4, &random_));
  Feed(group.Fec(0));
  Feed(group.Fec(1));
  Feed(group.Media(0));
  Feed(group.Media(1));
  // Two missing, two FEC packets: the group waited for the payload type
  // and is recovered by the call that taught it.
  EXPECT_EQ(2u, recovered_.size());
  ExpectRecovered(group, 2);
  ExpectRecovered(group, 3);
}

TEST_F(RsFecDecoderTest, GroupWithOnlyTheParityRowRecoversOneLoss) {
  EncodedGroup group = Encode(MakeGroup(900, 5, &random_));
  // A sender that makes one FEC packet per group: FEC mask of index 0 only.
  std::vector<uint8_t> parity_only = group.fec[0];
  ByteWriter<uint16_t>::WriteBigEndian(parity_only.data() + 14, 0x4000);
  for (size_t j : {0, 1, 3, 4})
    Feed(group.Media(j));
  Feed(ReceivedFecBytes(parity_only, group.fec_seq[0]));
  ExpectRecovered(group, 2);
}

TEST_F(RsFecDecoderTest, CompleteGroupIsDroppedWithoutDecoding) {
  const EncodedGroup group = Encode(MakeGroup(10, 4, &random_));
  for (size_t j = 0; j < 4; ++j)
    Feed(group.Media(j));
  Feed(group.Fec(0));
  EXPECT_EQ(0u, decoder_->group_count());
  EXPECT_TRUE(recovered_.empty());
  EXPECT_EQ(0u, decoder_->total_recovered_packets());
}

TEST_F(RsFecDecoderTest, OldGroupsAgeOutAndTheFortyFirstPushesOutTheOldest) {
  LogCapture log;
  // The payload type is unknown, so groups with missing media wait.
  const EncodedGroup old_group = Encode(MakeGroup(5000, 4, &random_));
  Feed(old_group.Fec(0));
  EXPECT_EQ(1u, decoder_->group_count());
  clock_.AdvanceTimeMilliseconds(15000);
  Feed(old_group.Fec(1));
  EXPECT_EQ(1u, decoder_->group_count());
  clock_.AdvanceTimeMilliseconds(1);
  const EncodedGroup other = Encode(MakeGroup(6000, 4, &random_));
  Feed(other.Fec(0));
  EXPECT_TRUE(
      log.Contains("Drop fec protect media base 5000 for too old 15001"));
  EXPECT_EQ(1u, decoder_->group_count());

  std::vector<EncodedGroup> groups;
  for (int i = 0; i < 40; ++i) {
    groups.push_back(
        Encode(MakeGroup(static_cast<uint16_t>(7000 + 10 * i), 4, &random_)));
    Feed(groups.back().Fec(0));
  }
  EXPECT_EQ(40u, decoder_->group_count());
  EXPECT_TRUE(log.Contains("fec group 41 reach max 40"));
  // The oldest (base 6000) is gone; the first of the forty is still there
  // and recovers once the payload type is known.
  Feed(other.Media(0));
  EXPECT_EQ(1u, list_.size());  // No group claims it any more.
  Feed(groups[0].Fec(1));
  Feed(groups[0].Media(0));
  Feed(groups[0].Media(1));
  ExpectRecovered(groups[0], 2);
  ExpectRecovered(groups[0], 3);
}

TEST_F(RsFecDecoderTest, UnclaimedMediaAgesOutSoAWrappedSequenceNumberIsFresh) {
  // A media packet no group ever claims.
  const EncodedGroup stale = Encode(MakeGroup(300, 4, &random_));
  Feed(stale.Media(1));
  ASSERT_EQ(1u, list_.size());
  clock_.AdvanceTimeMilliseconds(15001);
  // The same sequence numbers again, with other contents, after a wrap.
  const EncodedGroup fresh = Encode(MakeGroup(300, 4, &random_));
  Feed(fresh.Media(0));
  EXPECT_EQ(1u, list_.size());
  Feed(fresh.Media(1));
  Feed(fresh.Fec(0));
  Feed(fresh.Fec(1));
  ExpectRecovered(fresh, 2);
  ExpectRecovered(fresh, 3);
}

TEST_F(RsFecDecoderTest, RebuiltPacketsAreNeverTrimmedBeforeTheyAreHandedOn) {
  // The list full of newer media packets that no group claims.
  for (uint16_t seq = 1100; seq < 1300; ++seq) {
    MediaSpec spec;
    spec.seq_num = seq;
    Feed(ReceivedMedia(*MakeMediaPacket(spec, &random_)));
  }
  EXPECT_EQ(200u, list_.size());
  const EncodedGroup group = Encode(MakeGroup(1000, 20, &random_));
  for (size_t i = 0; i < group.fec.size(); ++i)
    Feed(group.Fec(i));
  for (size_t j = 6; j < 20; ++j)
    Feed(group.Media(j));
  // The six rebuilt packets are the oldest in the list, yet all arrive:
  // six of the unclaimed ones made room for them.
  for (size_t j = 0; j < 6; ++j)
    ExpectRecovered(group, j);
  EXPECT_EQ(194u, list_.size());
}

TEST_F(RsFecDecoderTest, BigSequenceGapResetsTheDecoder) {
  LogCapture log;
  for (uint16_t seq = 1; seq <= 20; ++seq) {
    MediaSpec spec;
    spec.seq_num = seq;
    Feed(ReceivedMedia(*MakeMediaPacket(spec, &random_)));
  }
  ASSERT_EQ(20u, list_.size());
  MediaSpec far;
  far.seq_num = 20 + 47;
  Feed(ReceivedMedia(*MakeMediaPacket(far, &random_)));
  EXPECT_TRUE(log.Contains("Big gap in media sequence numbers:47"));
  EXPECT_EQ(1u, list_.size());
}

TEST_F(RsFecDecoderTest, StatsLinesEveryHundredPackets) {
  LogCapture log;
  for (int i = 0; i < 50; ++i) {
    const EncodedGroup group =
        Encode(MakeGroup(static_cast<uint16_t>(10 * i), 4, &random_));
    Feed(group.Media(0));
    Feed(group.Media(3));
    Feed(group.Fec(0));
    Feed(group.Fec(1));
    ExpectRecovered(group, 1);
    ExpectRecovered(group, 2);
    list_.clear();
  }
  EXPECT_EQ(1, log.Count("rsfec encode stats: current media num:4,fec num:2,"
                         "total:100"));
  EXPECT_EQ(1, log.Count("rsfec decode stats: current media num:4,fec num:2,"
                         "recovery: before decode [ row 0 row 3 row 4 row 5 ]"
                         " after decode [ row 0 row 3 row 1 row 2], total "
                         "recovery: 100; total group: "));
}

class RsFecSlowDecoderTest : public RsFecDecoderTest {
 protected:
  RsFecSlowDecoderTest() : RsFecDecoderTest(&slow_clock_) {}
  SteppingClock slow_clock_{10};
};

TEST_F(RsFecSlowDecoderTest, ThreeSlowDecodesStopDecodingForGood) {
  LogCapture log;
  const EncodedGroup group = Encode(MakeGroup(1, 4, &random_));
  Feed(group.Media(0));
  Feed(group.Media(1));
  EXPECT_FALSE(decoder_->decoding_stopped());
  Feed(group.Fec(0));
  EXPECT_TRUE(decoder_->decoding_stopped());
  EXPECT_TRUE(log.Contains("Need stop decode process, for:"));
  EXPECT_TRUE(log.Contains("Stop decode for cost too much time !"));
  Feed(group.Fec(1));
  EXPECT_TRUE(recovered_.empty());
}

TEST(RsFecDecodeCostMonitorTest, StopsOnThreeSlowDecodesWithinThreeSeconds) {
  struct Decode {
    int64_t now_ms, cost_ms;
    bool stop;
  };
  const Decode decodes[] = {
      {1000, 10, false}, {1500, 9, false}, {2000, 50, false},
      {4001, 10, false},  // 3001 ms after the first slow one.
      {4500, 1, false},  {5000, 12, true},
  };
  RsFecDecodeCostMonitor monitor;
  for (const Decode& d : decodes) {
    EXPECT_EQ(d.stop, monitor.OnDecodeCost(d.now_ms, d.cost_ms))
        << "at " << d.now_ms;
  }
}

// An FEC packet counts only for the group it was coded for: the same FEC
// group base, protected SSRC and media base, with as many media packets.
// Each case loses media packets 2 and 4 of a group of six, feeds an FEC
// packet of something else, then the group's own FEC packets: nothing may
// be rebuilt from the stranger, and the group's own losses come back whole.
TEST_F(RsFecDecoderTest, FecPacketsJoinOnlyTheGroupTheyWereCodedFor) {
  LogCapture log;
  struct Case {
    const char* name;
    // What arrives before the group's own FEC packets.
    std::vector<uint8_t> (*stranger)(const EncodedGroup& group, Random* random);
    const char* log_line;
  };
  const Case cases[] = {
      {"another stream's group of the same sequence numbers",
       [](const EncodedGroup& group, Random* random) {
         PacketList media = MakeGroup(SeqNum(group.Sent(0)), 6, random);
         for (const auto& packet : media)
           ByteWriter<uint32_t>::WriteBigEndian(packet->data + 8, 0x0badf00d);
         auto other = RSForwardErrorCorrection::CreateRsFec(
             kFecSsrc, 0x0badf00d, group.fec_seq[0]);
         std::list<FecPacket*> fec;
         other->EncodeRsFec(media, 0, kFecMaskRandom, &fec);
         return std::vector<uint8_t>(fec.front()->data,
                                     fec.front()->data + fec.front()->length);
       },
       "Discarding RSFEC packet protecting SSRC 195948557, not 287454020."},
      {"a later group whose FEC numbering restarted at this one's",
       [](const EncodedGroup& group, Random* random) {
         auto restarted = RSForwardErrorCorrection::CreateRsFec(
             kFecSsrc, kMediaSsrc, group.fec_seq[0]);
         std::list<FecPacket*> fec;
         restarted->EncodeRsFec(
             MakeGroup(static_cast<uint16_t>(SeqNum(group.Sent(0)) + 500), 6,
                       random),
             0, kFecMaskRandom, &fec);
         return std::vector<uint8_t>(fec.back()->data,
                                     fec.back()->data + fec.back()->length);
       },
       nullptr},
      {"this group's header listing one media packet fewer",
       [](const EncodedGroup& group, Random*) {
         std::vector<uint8_t> fewer = group.fec[1];
         // Offset 5 no longer listed.
         const uint16_t mask = ByteReader<uint16_t>::ReadBigEndian(&fewer[10]);
         ByteWriter<uint16_t>::WriteBigEndian(&fewer[10],
                                              mask & ~(0x4000 >> 5));
         return fewer;
       },
       "listing 5 media packets, the group has 6."},
  };
  uint16_t first_seq = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recovered_.clear();
    const EncodedGroup group = Encode(MakeGroup(first_seq, 6, &random_));
    first_seq += 100;
    ASSERT_EQ(2u, group.fec.size());
    for (size_t j : {0, 1, 3, 5})
      Feed(group.Media(j));
    Feed(group.Fec(0));
    Feed(ReceivedFecBytes(c.stranger(group, &random_), group.fec_seq[1]));
    EXPECT_TRUE(recovered_.empty());
    if (c.log_line) {
      EXPECT_TRUE(log.Contains(c.log_line));
    }
    Feed(group.Fec(1));
    EXPECT_EQ(2u, recovered_.size());
    ExpectRecovered(group, 2);
    ExpectRecovered(group, 4);
  }
}

// Packets a peer may send, which must neither crash the decoder nor make it
// read or write outside a buffer (run under the sanitizers).
TEST_F(RsFecDecoderTest, HostileAndUnusualPackets) {
  LogCapture log;
  struct Case {
    const char* name;
    MediaSpec spec;
    size_t padding;
  };
  MediaSpec long_header;
  long_header.csrc_count = 15;
  long_header.extension_words = 31;  // 12 + 60 + 4 + 124 = 200 bytes.
  long_header.payload_size = 1200;
  MediaSpec csrcs;
  csrcs.csrc_count = 2;
  MediaSpec padded;
  padded.padding_bit = true;
  MediaSpec largest;
  largest.payload_size = kRsFecMaxPayloadBytes;
  const Case cases[] = {
      {"200-byte media header", long_header, 0},
      {"two CSRCs", csrcs, 0},
      {"received with padding", padded, 40},
      {"largest payload a block carries", largest, 0},
  };
  uint16_t seq = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketList media;
    for (int j = 0; j < 4; ++j) {
      MediaSpec spec = c.spec;
      spec.seq_num = seq++;
      media.push_back(MakeMediaPacket(spec, &random_));
    }
    const EncodedGroup group = Encode(std::move(media));
    ASSERT_EQ(2u, group.fec.size());
    Feed(group.Media(0, c.padding));
    Feed(group.Media(3, c.padding));
    Feed(group.Fec(0));
    Feed(group.Fec(1));
    ExpectRecovered(group, 1);
    ExpectRecovered(group, 2);
  }

  // FEC payloads no encoder of ours writes.
  const EncodedGroup group = Encode(MakeGroup(2000, 4, &random_));
  std::vector<uint8_t> listed_ffff = group.fec[0];
  ByteWriter<uint16_t>::WriteBigEndian(listed_ffff.data() + 16, 0xFFFF);
  std::vector<uint8_t> all_offsets(kRsFecPacketBufferBytes, 0x5a);
  all_offsets[10] = 0xff;
  all_offsets[11] = 0xff;
  ByteWriter<uint32_t>::WriteBigEndian(all_offsets.data() + 12, 0x7fffffff);
  ByteWriter<uint16_t>::WriteBigEndian(all_offsets.data() + 16, 4000);
  ByteWriter<uint16_t>::WriteBigEndian(all_offsets.data() + 18, 0x7fff);
  for (size_t i = 0; i < 46; ++i)
    ByteWriter<uint16_t>::WriteBigEndian(all_offsets.data() + 20 + 2 * i, 1396);
  std::vector<uint8_t> truncated(group.fec[1].begin(),
                                 group.fec[1].begin() + 30);
  std::vector<uint8_t> empty;
  const std::vector<uint8_t>* payloads[] = {&listed_ffff, &all_offsets,
                                            &truncated, &empty};
  uint16_t fec_seq = 4000;
  for (const std::vector<uint8_t>* payload : payloads)
    Feed(ReceivedFecBytes(*payload, fec_seq++));
  // The 46-offset group, fed packets for some of its media entries and every
  // FEC entry it names.
  for (uint16_t s = 0; s < 40; ++s) {
    MediaSpec spec;
    spec.seq_num = static_cast<uint16_t>(0x5a5a + s);
    Feed(ReceivedMedia(*MakeMediaPacket(spec, &random_)));
  }
  for (uint16_t i = 0; i < 15; ++i)
    Feed(ReceivedFecBytes(all_offsets, static_cast<uint16_t>(4000 + i)));
  EXPECT_TRUE(log.Contains("Discarding RSFEC packet listing a 65535-byte"));

  // Media packets that cannot be RTP.
  ReceivedPacket runt = group.Media(0);
  runt.pkt->length = 5;
  Feed(runt);
  ReceivedPacket bad_extension = group.Media(1);
  bad_extension.pkt->data[0] |= kRtpExtensionBit;
  bad_extension.pkt->header_length = 0;
  ByteWriter<uint16_t>::WriteBigEndian(bad_extension.pkt->data + 14, 0xFFFF);
  Feed(bad_extension);
  ReceivedPacket none;
  Feed(none);
}

}  // namespace
}  // namespace rsfec_test
}  // namespace webrtc
