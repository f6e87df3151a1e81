#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "gtest/gtest.h"
#include "media/engine/simulcast.h"
#include "modules/rtp_rtcp/source/rtp_format.h"
#include "modules/rtp_rtcp/source/rtp_packet.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/frame_buffer.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "modules/video_coding/jitter_estimator.h"
#include "modules/video_coding/nack_module.h"
#include "modules/video_coding/packet_buffer.h"
#include "modules/video_coding/rtp_frame_reference_finder.h"
#include "modules/video_coding/timing.h"
#include "modules/video_coding/video_receive_pipeline.h"
#include "rtc_base/event.h"

namespace webrtc {
namespace video_coding {
namespace {

PacketBuffer::Packet MakePacket(uint16_t seq,
                                uint32_t timestamp,
                                bool first,
                                bool marker,
                                bool key = false) {
  PacketBuffer::Packet packet;
  packet.seq_num = seq;
  packet.timestamp = timestamp;
  packet.marker = marker;
  packet.payload_type = 96;
  packet.video_header.is_first_packet_in_frame = first;
  packet.video_header.frame_type =
      key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta;
  const uint8_t byte = static_cast<uint8_t>(seq);
  packet.payload.SetData(&byte, 1);
  return packet;
}

TEST(PacketBufferTest, FramesCompleteInAnyOrder) {
  PacketBuffer buffer(64);
  // Frame A: 10-12, frame B: 13-14 (its first packet arrives late).
  EXPECT_TRUE(buffer.InsertPacket(MakePacket(10, 1000, true, false, true))
                  .frames.empty());
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(12, 1000, false, true)).frames.empty());
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(14, 4000, false, true)).frames.empty());
  PacketBuffer::InsertResult a =
      buffer.InsertPacket(MakePacket(11, 1000, false, false));
  ASSERT_EQ(1u, a.frames.size());
  EXPECT_TRUE(a.frames[0]->is_keyframe());
  EXPECT_EQ(3u, a.frames[0]->size());
  EXPECT_EQ(10, a.frames[0]->data()[0]);
  EXPECT_EQ(12, a.frames[0]->data()[2]);
  // 13 starts B by its new timestamp after the assembled 12.
  PacketBuffer::InsertResult b =
      buffer.InsertPacket(MakePacket(13, 4000, false, false));
  ASSERT_EQ(1u, b.frames.size());
  EXPECT_EQ(b.frames[0]->first_seq_num + 1, b.frames[0]->last_seq_num);
  EXPECT_EQ(0u, buffer.size());

  // Duplicates of delivered packets are discarded.
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(12, 1000, false, true)).frames.empty());
  EXPECT_EQ(1, buffer.discarded_packets());
}

TEST(PacketBufferTest, WrapAroundAndOverflow) {
  PacketBuffer buffer(16);
  EXPECT_TRUE(buffer.InsertPacket(MakePacket(65535, 7, true, false, true))
                  .frames.empty());
  ASSERT_EQ(1u,
            buffer.InsertPacket(MakePacket(0, 7, false, true)).frames.size());
  // A stalled frame that never completes: the buffer stays bounded.
  bool cleared = false;
  for (uint16_t seq = 100; seq < 140; ++seq) {
    PacketBuffer::InsertResult result =
        buffer.InsertPacket(MakePacket(seq, 9, false, false));
    cleared = cleared || result.buffer_cleared;
    EXPECT_LE(buffer.size(), 16u);
  }
  EXPECT_TRUE(cleared);
}

// A frame whose head is forgotten, once the newest packet is far ahead,
// never completes, even when its marker arrives afterwards.
TEST(PacketBufferTest, FrameWhoseHeadWasForgottenNeverCompletes) {
  PacketBuffer buffer(256);
  EXPECT_TRUE(buffer.InsertPacket(MakePacket(10, 1000, true, false, true))
                  .frames.empty());
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(11, 1000, false, false)).frames.empty());
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(267, 5000, false, false)).frames.empty());
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(12, 1000, false, true)).frames.empty());
  // The same after ClearTo drops the head.
  PacketBuffer cleared(256);
  cleared.InsertPacket(MakePacket(20, 2000, true, false, true));
  cleared.InsertPacket(MakePacket(21, 2000, false, false));
  cleared.ClearTo(20);
  EXPECT_TRUE(
      cleared.InsertPacket(MakePacket(22, 2000, false, true)).frames.empty());
  // A frame that starts after the gap still completes.
  EXPECT_EQ(
      1u, cleared.InsertPacket(MakePacket(23, 3000, true, true)).frames.size());
}

// Forgetting the head of an old frame, by age or by ClearTo, leaves the
// frame being collected behind it intact: it completes with its marker.
TEST(PacketBufferTest, ForgettingAnOldFrameKeepsTheFrameInProgress) {
  // Frame A: 10-12, handed out; frame B: 13-20, collected in order. With
  // room for 8, packet 19 makes the buffer forget 10, the head of A.
  PacketBuffer aged(8);
  aged.InsertPacket(MakePacket(10, 1000, true, false, true));
  aged.InsertPacket(MakePacket(11, 1000, false, false));
  ASSERT_EQ(1u,
            aged.InsertPacket(MakePacket(12, 1000, false, true)).frames.size());
  for (uint16_t seq = 13; seq < 20; ++seq) {
    EXPECT_TRUE(aged.InsertPacket(MakePacket(seq, 2000, seq == 13, false))
                    .frames.empty());
  }
  PacketBuffer::InsertResult b =
      aged.InsertPacket(MakePacket(20, 2000, false, true));
  ASSERT_EQ(1u, b.frames.size());
  EXPECT_EQ(13, b.frames[0]->data()[0]);
  EXPECT_EQ(8u, b.frames[0]->size());

  // ClearTo in the middle of a frame handed out, with the next frame half
  // collected.
  PacketBuffer cleared(256);
  cleared.InsertPacket(MakePacket(30, 3000, true, false));
  cleared.InsertPacket(MakePacket(31, 3000, false, false));
  ASSERT_EQ(
      1u,
      cleared.InsertPacket(MakePacket(32, 3000, false, true)).frames.size());
  cleared.InsertPacket(MakePacket(33, 4000, true, false));
  cleared.InsertPacket(MakePacket(34, 4000, false, false));
  cleared.ClearTo(31);
  PacketBuffer::InsertResult next =
      cleared.InsertPacket(MakePacket(35, 4000, false, true));
  ASSERT_EQ(1u, next.frames.size());
  EXPECT_EQ(33, next.frames[0]->data()[0]);
}

// Hostile orders that once made the walk back from a marker leave the
// packets present, or hand out a packet twice.
TEST(PacketBufferTest, LatePacketsBeforeAFrameOrAfterADeliveredOne) {
  PacketBuffer buffer(256);
  buffer.InsertPacket(MakePacket(30, 3000, true, false, true));
  buffer.InsertPacket(MakePacket(31, 3000, false, false));
  // Same timestamp as 30, just before it: 30 no longer looks like a start.
  EXPECT_TRUE(
      buffer.InsertPacket(MakePacket(29, 3000, false, false)).frames.empty());
  PacketBuffer::InsertResult frame =
      buffer.InsertPacket(MakePacket(32, 3000, false, true));
  ASSERT_EQ(1u, frame.frames.size());
  EXPECT_EQ(3u, frame.frames[0]->size());  // 30 to 32
  EXPECT_EQ(30, frame.frames[0]->data()[0]);
  EXPECT_EQ(1u, buffer.size());  // 29 waits.

  // A marker packet with the timestamp of a frame already handed out.
  PacketBuffer delivered(256);
  ASSERT_EQ(
      1u,
      delivered.InsertPacket(MakePacket(40, 4000, true, true)).frames.size());
  EXPECT_TRUE(
      delivered.InsertPacket(MakePacket(41, 4000, false, true)).frames.empty());
  EXPECT_EQ(1u, delivered.size());
}

std::unique_ptr<EncodedFrame> MakeFrame(int64_t first, int64_t last, bool key) {
  auto frame = std::make_unique<EncodedFrame>();
  frame->first_seq_num = first;
  frame->last_seq_num = last;
  frame->_frameType =
      key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta;
  return frame;
}

TEST(FrameBufferTest, DeltaFramesWaitForTheirPredecessor) {
  FrameBuffer buffer(10, 100);
  bool key_needed = false;
  // Nothing decodable before a key frame.
  buffer.InsertFrame(MakeFrame(1, 2, false), 0);
  EXPECT_EQ(nullptr, buffer.NextFrame(0, &key_needed));
  EXPECT_TRUE(key_needed);

  buffer.InsertFrame(MakeFrame(3, 5, true), 0);
  buffer.InsertFrame(MakeFrame(9, 9, false), 0);  // 6-8 still missing.
  std::unique_ptr<EncodedFrame> next = buffer.NextFrame(10, &key_needed);
  ASSERT_TRUE(next);
  EXPECT_EQ(3, next->first_seq_num);
  EXPECT_EQ(nullptr, buffer.NextFrame(20, &key_needed));
  EXPECT_FALSE(key_needed);
  // The missing frame arrives in time and both go out in order.
  buffer.InsertFrame(MakeFrame(6, 8, false), 30);
  EXPECT_EQ(6, buffer.NextFrame(30, &key_needed)->first_seq_num);
  EXPECT_EQ(9, buffer.NextFrame(30, &key_needed)->first_seq_num);

  // A frame behind a gap waits; a complete key frame after it ends the
  // wait at once.
  buffer.InsertFrame(MakeFrame(20, 20, false), 100);
  EXPECT_EQ(nullptr, buffer.NextFrame(110, &key_needed));
  buffer.InsertFrame(MakeFrame(21, 22, true), 110);
  next = buffer.NextFrame(150, &key_needed);
  ASSERT_TRUE(next);
  EXPECT_EQ(21, next->first_seq_num);
  EXPECT_EQ(1 + 1, buffer.dropped_frames());
  EXPECT_EQ(20, buffer.dropped_through_seq().value_or(-1));

  // After a decode error only a key frame goes on, though the references
  // of the next delta frame are there.
  buffer.InsertFrame(MakeFrame(23, 23, false), 150);
  EXPECT_EQ(23, buffer.NextFrame(150, &key_needed)->first_seq_num);
  buffer.DecodeFailed();
  buffer.InsertFrame(MakeFrame(24, 24, false), 160);
  EXPECT_EQ(nullptr, buffer.NextFrame(160, &key_needed));
  EXPECT_TRUE(key_needed);

  // A gap that is never filled: after the wait, skip to the key frame.
  buffer.InsertFrame(MakeFrame(25, 26, true), 170);
  buffer.InsertFrame(MakeFrame(27, 27, false), 170);
  EXPECT_EQ(25, buffer.NextFrame(200, &key_needed)->first_seq_num);
  EXPECT_EQ(27, buffer.NextFrame(200, &key_needed)->first_seq_num);
  buffer.InsertFrame(MakeFrame(30, 30, false), 200);
  int64_t wait_ms = 0;
  EXPECT_EQ(nullptr, buffer.NextFrame(250, &key_needed, &wait_ms));
  EXPECT_FALSE(key_needed);
  EXPECT_EQ(50, wait_ms);
  EXPECT_EQ(nullptr, buffer.NextFrame(300, &key_needed));
  EXPECT_TRUE(key_needed);
  EXPECT_EQ(30, buffer.dropped_through_seq().value_or(-1));
}

std::unique_ptr<EncodedFrame> MakeVp8Frame(
    int16_t picture_id,
    bool key,
    uint8_t temporal_idx = kNoTemporalIdxVp8,
    int16_t tl0 = kNoTl0PicIdx,
    bool layer_sync = false,
    bool non_reference = false) {
  // One packet a frame, numbered after the picture.
  std::unique_ptr<EncodedFrame> frame =
      MakeFrame(1000 + picture_id, 1000 + picture_id, key);
  frame->codec_type = kVideoCodecVP8;
  frame->vp8.pictureId = picture_id;
  frame->vp8.temporalIdx = temporal_idx;
  frame->vp8.tl0PicIdx = tl0;
  frame->vp8.layerSync = layer_sync;
  frame->vp8.nonReference = non_reference;
  return frame;
}

TEST(RtpFrameReferenceFinderTest, NamesFramesAndTheirReferences) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<EncodedFrame>()> make;
    // Relative to the first frame's id; empty: none.
    int64_t id;
    std::vector<int64_t> references;
  };
  // By sequence number, with padding at 5 and 6.
  const std::vector<Case> by_sequence = {
      {"key frame", [] { return MakeFrame(1, 3, true); }, 0, {}},
      {"next frame", [] { return MakeFrame(4, 4, false); }, 1, {0}},
      {"after padding", [] { return MakeFrame(7, 8, false); }, 5, {1}},
      {"after a lost frame", [] { return MakeFrame(11, 11, false); }, 8, {7}},
  };
  // VP8 picture ids, three temporal layers (0 2 1 2 0 ...), TL0PICIDX 5.
  const std::vector<Case> by_picture = {
      {"key frame", [] { return MakeVp8Frame(100, true, 0, 5); }, 0, {}},
      {"layer 2", [] { return MakeVp8Frame(101, false, 2, 5); }, 1, {0}},
      {"layer 1 over layer 2",
       [] { return MakeVp8Frame(102, false, 1, 5); },
       2,
       {0}},
      {"layer 2 on layer 1",
       [] { return MakeVp8Frame(103, false, 2, 5); },
       3,
       {2}},
      {"layer 0 on layer 0",
       [] { return MakeVp8Frame(104, false, 0, 6); },
       4,
       {0}},
      // 105 lost.
      {"layer sync past a loss",
       [] { return MakeVp8Frame(106, false, 1, 6, true); },
       6,
       {4}},
      {"layer 2 after a loss",
       [] { return MakeVp8Frame(107, false, 2, 6); },
       7,
       {6}},
      {"layer 0 past a loss",
       [] { return MakeVp8Frame(108, false, 0, 7); },
       8,
       {4}},
  };
  // VP8 without layers: a non-reference frame is passed over, a picture
  // never seen is waited for.
  const std::vector<Case> unlayered = {
      {"key frame", [] { return MakeVp8Frame(7, true); }, 0, {}},
      {"non-reference",
       [] {
         return MakeVp8Frame(8, false, kNoTemporalIdxVp8, kNoTl0PicIdx, false,
                             true);
       },
       1,
       {0}},
      {"past the non-reference", [] { return MakeVp8Frame(9, false); }, 2, {0}},
      {"past a loss", [] { return MakeVp8Frame(11, false); }, 4, {3}},
  };
  for (const std::vector<Case>* cases :
       {&by_sequence, &by_picture, &unlayered}) {
    RtpFrameReferenceFinder finder;
    finder.PaddingReceived(5);
    finder.PaddingReceived(6);
    absl::optional<int64_t> first_id;
    for (const Case& c : *cases) {
      SCOPED_TRACE(c.what);
      std::unique_ptr<EncodedFrame> frame = c.make();
      finder.ManageFrame(frame.get());
      if (!first_id)
        first_id = frame->id;
      EXPECT_EQ(c.id, frame->id - *first_id);
      std::vector<int64_t> references;
      for (int64_t reference : frame->references)
        references.push_back(reference - *first_id);
      EXPECT_EQ(c.references, references);
    }
  }
}

TEST(RtpFrameReferenceFinderTest, NamesKeepGrowingOverRestartsAndSwitches) {
  RtpFrameReferenceFinder finder;
  std::unique_ptr<EncodedFrame> first = MakeFrame(30000, 30001, true);
  finder.ManageFrame(first.get());
  // The sender starts again with VP8 picture ids, then with numbers far
  // behind.
  std::unique_ptr<EncodedFrame> switched = MakeVp8Frame(5, true);
  finder.ManageFrame(switched.get());
  EXPECT_GT(switched->id, first->id);
  std::unique_ptr<EncodedFrame> next = MakeVp8Frame(6, false);
  finder.ManageFrame(next.get());
  EXPECT_EQ(std::vector<int64_t>{switched->id}, next->references);
  std::unique_ptr<EncodedFrame> restarted = MakeVp8Frame(3000, true);
  finder.ManageFrame(restarted.get());
  std::unique_ptr<EncodedFrame> behind = MakeVp8Frame(2000, true);
  finder.ManageFrame(behind.get());
  EXPECT_GT(behind->id, restarted->id);
}

TEST(FrameBufferTest, FramesGoOnOnceTheirReferencesAreDecoded) {
  FrameBuffer buffer(30, 200);
  bool key_needed = false;
  auto next_id = [&](int64_t now_ms) -> int {
    std::unique_ptr<EncodedFrame> frame = buffer.NextFrame(now_ms, &key_needed);
    return frame ? frame->vp8.pictureId : -1;
  };
  // Three layers, 0 2 1 2 0 2 1: the layer-2 picture 103 is lost, and
  // nothing after it waits, since nothing refers to it.
  buffer.InsertFrame(MakeVp8Frame(100, true, 0, 5), 0);
  buffer.InsertFrame(MakeVp8Frame(101, false, 2, 5), 10);
  buffer.InsertFrame(MakeVp8Frame(102, false, 1, 5), 20);
  buffer.InsertFrame(MakeVp8Frame(104, false, 0, 6), 40);
  buffer.InsertFrame(MakeVp8Frame(105, false, 2, 6), 50);
  for (int expected : {100, 101, 102, 104, 105})
    EXPECT_EQ(expected, next_id(50));
  // It comes too late to be of use.
  buffer.InsertFrame(MakeVp8Frame(103, false, 2, 5), 60);
  EXPECT_EQ(-1, next_id(60));
  EXPECT_EQ(1, buffer.dropped_frames());
  // 106 of an unknown layer is lost: layer 1 at 107 may refer to it and
  // waits, but the layer sync at 108 and layer 0 at 109 need only 104.
  buffer.InsertFrame(MakeVp8Frame(107, false, 1, 6), 70);
  EXPECT_EQ(-1, next_id(70));
  buffer.InsertFrame(MakeVp8Frame(108, false, 1, 6, true), 80);
  buffer.InsertFrame(MakeVp8Frame(109, false, 0, 7), 90);
  EXPECT_EQ(108, next_id(90));
  EXPECT_EQ(109, next_id(90));
  EXPECT_EQ(2, buffer.dropped_frames());  // 107

  // Without layers: 111 is lost; 112 waits for it, 113 for 112.
  buffer.InsertFrame(MakeVp8Frame(110, true), 100);
  EXPECT_EQ(110, next_id(100));
  buffer.InsertFrame(MakeVp8Frame(112, false), 110);
  buffer.InsertFrame(MakeVp8Frame(113, false), 120);
  EXPECT_EQ(-1, next_id(150));
  EXPECT_FALSE(key_needed);
  // Its retransmission arrives: all three go, in order.
  buffer.InsertFrame(MakeVp8Frame(111, false), 160);
  for (int expected : {111, 112, 113})
    EXPECT_EQ(expected, next_id(160));
  EXPECT_EQ(2, buffer.dropped_frames());
}

TEST(JitterEstimatorTest, GrowsWithTheDelayVariation) {
  struct Case {
    const char* what;
    int64_t early_or_late_ms;  // every other frame
    int64_t at_least_ms;
    int64_t at_most_ms;
  };
  const Case cases[] = {
      {"steady", 0, 0, 0},
      {"10 ms", 10, 10, 40},
      {"40 ms", 40, 40, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JitterEstimator estimator;
    for (int i = 0; i < 200; ++i) {
      const int64_t arrival = i * 33 + (i % 2 ? c.early_or_late_ms : 0);
      estimator.OnFrameComplete(static_cast<uint32_t>(i * 33 * 90), arrival);
    }
    EXPECT_GE(estimator.JitterDelayMs(), c.at_least_ms);
    EXPECT_LE(estimator.JitterDelayMs(), c.at_most_ms);
  }
}

// A 30 fps stream that arrives up to 2 ms late, with one stall: from frame
// 100 on, nothing arrives until |stall_ms| later, then the held frames come
// 5 ms apart.
int64_t ArrivalAfterStall(int frame, int64_t stall_ms) {
  const int64_t on_time = frame * 33 + frame % 3;
  if (frame < 100)
    return on_time;
  return std::max(on_time, 100 * 33 + stall_ms + (frame - 100) * 5);
}

TEST(JitterEstimatorTest, OneStallDoesNotHoldUpTheFramesAfterIt) {
  for (int64_t stall_ms : {66, 150, 300, 900}) {
    SCOPED_TRACE(stall_ms);
    JitterEstimator estimator;
    int64_t before = 0;
    int64_t highest_after = 0;
    for (int i = 0; i < 300; ++i) {
      estimator.OnFrameComplete(static_cast<uint32_t>(i * 33 * 90),
                                ArrivalAfterStall(i, stall_ms));
      if (i == 99)
        before = estimator.JitterDelayMs();
      else if (i > 99)
        highest_after = std::max(highest_after, estimator.JitterDelayMs());
    }
    // Less than a frame interval more, however long the stall.
    EXPECT_LT(highest_after, before + 33);
    EXPECT_LE(estimator.JitterDelayMs(), before + 5);
  }
}

TEST(JitterEstimatorTest, JitterThatStaysIsLearnedWithinASecond) {
  for (int64_t late_ms : {20, 40, 100}) {
    SCOPED_TRACE(late_ms);
    JitterEstimator estimator;
    // Two quiet seconds, then every other frame |late_ms| late for one.
    for (int i = 0; i < 90; ++i) {
      const int64_t late = i >= 60 && i % 2 ? late_ms : 0;
      estimator.OnFrameComplete(static_cast<uint32_t>(i * 33 * 90),
                                i * 33 + i % 3 + late);
    }
    EXPECT_GE(estimator.JitterDelayMs(), late_ms);
  }
}

// Frames at 30 per second with a timestamp clock of 90 kHz, as one frame
// buffer sees them.
class FrameBufferTimingTest : public ::testing::Test {
 protected:
  // Inserts frame |index|, |late_ms| after its time.
  void Insert(int index, int64_t late_ms) {
    std::unique_ptr<EncodedFrame> frame =
        MakeFrame(10 + index, 10 + index, index == 0);
    frame->SetTimestamp(static_cast<uint32_t>(index * 3000));
    buffer_.InsertFrame(std::move(frame), index * 33 + late_ms);
  }
  // When frame |index| leaves the buffer if asked at |now_ms| and again
  // when it says.
  int64_t ReleaseTime(int64_t now_ms) {
    bool key_needed = false;
    int64_t wait_ms = -1;
    for (int i = 0; i < 10; ++i) {
      if (buffer_.NextFrame(now_ms, &key_needed, &wait_ms))
        return now_ms;
      if (wait_ms < 0)
        return -1;
      now_ms += wait_ms;
    }
    return -1;
  }

  FrameBuffer buffer_{100, 1000};
};

TEST_F(FrameBufferTimingTest, HoldsFramesForTheJitterSeen) {
  // A steady stream goes out as it comes.
  for (int i = 0; i < 60; ++i) {
    Insert(i, 0);
    EXPECT_EQ(i * 33, ReleaseTime(i * 33));
  }
  EXPECT_EQ(0, buffer_.jitter_delay_ms());
  EXPECT_EQ(Timing::kRenderDelayMs, buffer_.target_delay_ms());
  // Every other frame 30 ms late: the target grows by the jitter, and a
  // frame on time is held by about as much.
  for (int i = 60; i < 180; ++i) {
    const int64_t late = i % 2 ? 30 : 0;
    Insert(i, late);
    ReleaseTime(i * 33 + late);
  }
  const int64_t jitter = buffer_.jitter_delay_ms();
  EXPECT_GE(jitter, 30);
  EXPECT_EQ(jitter + Timing::kRenderDelayMs, buffer_.target_delay_ms());
  Insert(180, 0);
  const int64_t held = ReleaseTime(180 * 33) - 180 * 33;
  EXPECT_GE(held, 15);
  EXPECT_LE(held, jitter + 5);
  // A slow decoder moves the target up by its time.
  buffer_.OnDecodeTime(25);
  EXPECT_EQ(jitter + 25 + Timing::kRenderDelayMs, buffer_.target_delay_ms());
  // Once the jitter is gone the delay comes down, slowly.
  for (int i = 181; i < 400; ++i) {
    Insert(i, 0);
    buffer_.OnDecodeTime(0);
    ReleaseTime(i * 33);
  }
  EXPECT_LT(buffer_.current_delay_ms(), jitter);
}

TEST(NackModuleTest, GapsAreAskedForUntilFilled) {
  NackModule nack;
  nack.UpdateRtt(50);
  EXPECT_TRUE(nack.OnReceivedPacket(100, true, 0).nack_batch.empty());
  NackModule::Result result = nack.OnReceivedPacket(104, false, 0);
  EXPECT_EQ((std::vector<uint16_t>{101, 102, 103}), result.nack_batch);
  // The retransmission of 102 fills its gap; a second copy repairs nothing.
  EXPECT_TRUE(nack.OnReceivedPacket(102, false, 10).recovered);
  EXPECT_FALSE(nack.OnReceivedPacket(102, false, 10).recovered);
  EXPECT_TRUE(nack.Process(20).nack_batch.empty());  // Within one RTT.
  EXPECT_EQ((std::vector<uint16_t>{101, 103}), nack.Process(60).nack_batch);
  // A key frame makes older losses moot.
  nack.OnReceivedPacket(200, true, 70);
  nack.ClearUpTo(200);
  EXPECT_EQ(0u, nack.list_size());
  // Retries end.
  nack.OnReceivedPacket(202, false, 100);
  int sent = 0;
  for (int i = 0; i < 30; ++i)
    sent += static_cast<int>(nack.Process(200 + i * 100).nack_batch.size());
  EXPECT_EQ(NackModule::kMaxRetries - 1, sent);
}

TEST(NackModuleTest, EntriesOfNoUseAreDropped) {
  struct Case {
    const char* what;
    // After 100 and 110 (101-109 missing, asked for at 0).
    std::function<void(NackModule*)> then;
    size_t left;
  };
  const Case cases[] = {
      {"past the sender's history",
       [](NackModule* nack) {
         nack->UpdateRtt(5000);  // no retry due in the time
         nack->Process(NackModule::kMaxNackAgeMs + 1);
       },
       0},
      {"within the history",
       [](NackModule* nack) {
         nack->UpdateRtt(5000);
         nack->Process(2000);
       },
       9},
      {"before a late key frame start",
       [](NackModule* nack) { nack->OnReceivedPacket(105, true, 10); }, 4},
      {"before a given-up frame's end",
       [](NackModule* nack) { nack->ClearUpTo(108); }, 2},
      {"key frame after a loss too large to ask for",
       [](NackModule* nack) {
         EXPECT_TRUE(nack->OnReceivedPacket(
                             110 + NackModule::kMaxNackPackets + 2, false, 10)
                         .key_frame_needed);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NackModule nack;
    nack.OnReceivedPacket(100, true, 0);
    EXPECT_EQ(9u, nack.OnReceivedPacket(110, false, 0).nack_batch.size());
    c.then(&nack);
    EXPECT_EQ(c.left, nack.list_size());
  }
}

// A frame whose last packet is lost shows no gap until the next frame
// comes: when the newest packet left its frame unfinished and stalled, the
// packet after it is asked for, once, and filled like any gap.
TEST(NackModuleTest, AStalledUnfinishedFrameAsksForThePacketAfterIt) {
  NackModule nack;
  nack.UpdateRtt(50);
  nack.OnReceivedPacket(100, true, 0);
  nack.OnReceivedPacket(101, false, 0);
  // Not the newest any more: nothing is missing after it.
  EXPECT_TRUE(nack.OnUnfinishedFrameStalled(100, 12).nack_batch.empty());
  EXPECT_EQ(std::vector<uint16_t>{102},
            nack.OnUnfinishedFrameStalled(101, 12).nack_batch);
  EXPECT_TRUE(nack.OnUnfinishedFrameStalled(101, 13).nack_batch.empty());
  EXPECT_TRUE(nack.OnReceivedPacket(102, false, 20).recovered);
  EXPECT_EQ(0u, nack.list_size());
  // The packets after it are new again, and their gaps are seen.
  EXPECT_TRUE(nack.OnReceivedPacket(103, false, 40).nack_batch.empty());
  EXPECT_EQ(std::vector<uint16_t>{104},
            nack.OnReceivedPacket(105, false, 40).nack_batch);

  // Round the wrap of the sequence numbers.
  NackModule wrap;
  wrap.OnReceivedPacket(65534, true, 0);
  wrap.OnReceivedPacket(65535, false, 0);
  EXPECT_EQ(std::vector<uint16_t>{0},
            wrap.OnUnfinishedFrameStalled(65535, 12).nack_batch);
  EXPECT_TRUE(wrap.OnReceivedPacket(0, false, 20).recovered);
}

TEST(NackModuleTest, HugeLossAsksForKeyFrame) {
  NackModule nack;
  nack.OnReceivedPacket(0, true, 0);
  NackModule::Result result = nack.OnReceivedPacket(5000, false, 0);
  EXPECT_TRUE(result.key_frame_needed);
  EXPECT_EQ(0u, nack.list_size());
}

// The whole receive side fed from a real encoder.
class Counters : public KeyFrameRequestSender,
                 public NackSender,
                 public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void RequestKeyFrame() override {
    ++key_frame_requests;
    key_requested.Set();
  }
  // The packets' thread and the decoding thread both ask.
  void SendNack(const std::vector<uint16_t>& seqs) override {
    std::lock_guard<std::mutex> lock(nack_mutex);
    nacked.insert(nacked.end(), seqs.begin(), seqs.end());
  }
  void OnFrame(const VideoFrame& frame) override {
    ++frames;
    width = frame.width();
    if (frames == expected)
      done.Set();
  }
  std::atomic<int> key_frame_requests{0};
  std::mutex nack_mutex;
  std::vector<uint16_t> nacked;
  std::atomic<int> frames{0};
  std::atomic<int> width{0};
  int expected = 0;
  rtc::Event done;
  rtc::Event key_requested;
};

class PacketCollector : public EncodedImageCallback {
 public:
  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* info,
                        const RTPFragmentationHeader* fragmentation) override {
    RTPVideoHeader header;
    header.h264.packetization_mode = H264PacketizationMode::NonInterleaved;
    PayloadSizeLimits limits;
    limits.max_payload_len = 1000;
    std::unique_ptr<RtpPacketizer> packetizer = RtpPacketizer::Create(
        info->codecType,
        rtc::ArrayView<const uint8_t>(image.data(), image.size()), limits,
        header, fragmentation);
    std::vector<std::vector<uint8_t>> frame;
    RtpPacket packet(nullptr, 1500);
    while (packetizer->NumPackets() > 0 && packetizer->NextPacket(&packet)) {
      frame.emplace_back(packet.payload().begin(), packet.payload().end());
    }
    frames.push_back({image.Timestamp(), std::move(frame)});
    return Result(Result::OK);
  }
  struct Frame {
    uint32_t timestamp;
    std::vector<std::vector<uint8_t>> payloads;
  };
  std::vector<Frame> frames;
};

class NackRecorder : public NackSender {
 public:
  void SendNack(const std::vector<uint16_t>& seqs) override {
    std::lock_guard<std::mutex> lock(mutex_);
    nacked_.insert(nacked_.end(), seqs.begin(), seqs.end());
    sent_.Set();
  }
  std::vector<uint16_t> nacked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nacked_;
  }
  bool WaitSent() { return sent_.Wait(5000); }

 private:
  std::mutex mutex_;
  std::vector<uint16_t> nacked_;
  rtc::Event sent_;
};

// One VP8 key frame of a patterned picture, packetized.
PacketCollector::Frame EncodeKeyFrame() {
  std::unique_ptr<VideoEncoder> encoder =
      CreateBuiltinVideoEncoderFactory()->CreateVideoEncoder(
          SdpVideoFormat("VP8"));
  VideoCodec codec = cricket::CreateVideoCodec(
      kVideoCodecVP8, {cricket::GetSingleLayer(320, 240, 56, 30)},
      VideoCodecMode::kRealtimeVideo);
  codec.startBitrate = codec.maxBitrate = 1000;
  PacketCollector collector;
  EXPECT_EQ(0, encoder->InitEncode(&codec, 1, 200));
  encoder->RegisterEncodeCompleteCallback(&collector);
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(320, 240);
  for (int p = 0; p < 320 * 240; ++p)
    buffer->MutableDataY()[p] = static_cast<uint8_t>((p * 13) % 255);
  std::vector<VideoFrameType> types(1, VideoFrameType::kVideoFrameKey);
  encoder->Encode(VideoFrame(buffer, 0, 0, kVideoRotation_0), &types);
  encoder->Release();
  EXPECT_EQ(1u, collector.frames.size());
  return collector.frames.empty() ? PacketCollector::Frame()
                                  : collector.frames[0];
}

VideoReceivePipeline::Config NackingVp8Config(NackSender* nack_sender) {
  VideoReceivePipeline::Config config;
  config.codecs.emplace(96, SdpVideoFormat("VP8"));
  config.nack_sender = nack_sender;
  return config;
}

// The packets of |frame| from sequence number |first| on, without the last
// |held_back|.
void FeedAllButTheLast(VideoReceivePipeline* pipeline,
                       const PacketCollector::Frame& frame,
                       uint16_t first,
                       size_t held_back) {
  for (size_t p = 0; p + held_back < frame.payloads.size(); ++p) {
    pipeline->OnRtpPayload(96, static_cast<uint16_t>(first + p),
                           frame.timestamp, false, frame.payloads[p], 0);
  }
}

// The first packets of a frame come and then nothing: the pipeline asks for
// the packet after the last one that came, where no gap shows it missing.
TEST(VideoReceivePipelineTest, AsksForTheLastPacketOfAStalledFrame) {
  const PacketCollector::Frame frame = EncodeKeyFrame();
  ASSERT_GE(frame.payloads.size(), 2u);

  NackRecorder recorder;
  VideoReceivePipeline pipeline(NackingVp8Config(&recorder));
  const uint16_t first = 65530;
  FeedAllButTheLast(&pipeline, frame, first, 1);
  ASSERT_TRUE(recorder.WaitSent());
  const uint16_t last =
      static_cast<uint16_t>(first + frame.payloads.size() - 1);
  // Asked for again each round trip until it comes.
  const std::vector<uint16_t> nacked = recorder.nacked();
  EXPECT_FALSE(nacked.empty());
  for (uint16_t seq : nacked)
    EXPECT_EQ(last, seq);
  // Its retransmission completes the frame and counts as a repair.
  EXPECT_TRUE(pipeline.OnRtpPayload(96, last, frame.timestamp, true,
                                    frame.payloads.back(), 0));
  EXPECT_EQ(1, pipeline.GetStats().frames_received);
}

// A burst took the last three packets of a frame. The stall asks for the
// first of them; its repair, still the newest packet and the frame still
// unfinished, shows the next one lost too: that is asked for at once, not
// after another stall.
TEST(VideoReceivePipelineTest, AsksAtOnceForTheNextOfALostTailAfterARepair) {
  const PacketCollector::Frame frame = EncodeKeyFrame();
  const size_t count = frame.payloads.size();
  ASSERT_GE(count, 4u);
  NackRecorder recorder;
  VideoReceivePipeline pipeline(NackingVp8Config(&recorder));
  const uint16_t first = 65533;
  auto seq = [first](size_t p) { return static_cast<uint16_t>(first + p); };
  FeedAllButTheLast(&pipeline, frame, first, 3);
  ASSERT_TRUE(recorder.WaitSent());
  EXPECT_EQ(seq(count - 3), recorder.nacked().front());
  for (size_t p = count - 3; p < count; ++p) {
    SCOPED_TRACE(p);
    const bool marker = p + 1 == count;
    EXPECT_TRUE(pipeline.OnRtpPayload(96, seq(p), frame.timestamp, marker,
                                      frame.payloads[p], 0));
    // Sent before the call returned.
    const std::vector<uint16_t> nacked = recorder.nacked();
    if (!marker) {
      EXPECT_NE(nacked.end(),
                std::find(nacked.begin(), nacked.end(), seq(p + 1)));
    }
  }
  EXPECT_EQ(1, pipeline.GetStats().frames_received);
  EXPECT_EQ(3, pipeline.GetStats().packets_recovered);
}

TEST(VideoReceivePipelineTest, DecodesDropsBadInputAndRecoversByKeyFrame) {
  for (const SdpVideoFormat& format :
       {CreateH264Format(true, "1"), SdpVideoFormat("VP8")}) {
    SCOPED_TRACE(format.name);
    const VideoCodecType type = PayloadStringToCodecType(format.name.c_str());
    std::unique_ptr<VideoEncoder> encoder =
        CreateBuiltinVideoEncoderFactory()->CreateVideoEncoder(format);
    VideoCodec codec = cricket::CreateVideoCodec(
        type, {cricket::GetSingleLayer(320, 240, 56, 30)},
        VideoCodecMode::kRealtimeVideo);
    codec.H264()->frameDroppingOn = false;
    codec.VP8()->frameDroppingOn = false;
    codec.startBitrate = codec.maxBitrate = 1000;
    PacketCollector collector;
    ASSERT_EQ(0, encoder->InitEncode(&codec, 1, 1000));
    encoder->RegisterEncodeCompleteCallback(&collector);
    for (int i = 0; i < 8; ++i) {
      rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(320, 240);
      I420Buffer::SetBlack(buffer.get());
      for (int p = 0; p < 320 * 240; ++p)
        buffer->MutableDataY()[p] =
            static_cast<uint8_t>((p * 13 + i * 5) % 255);
      std::vector<VideoFrameType> types(
          1, i == 5 ? VideoFrameType::kVideoFrameKey
                    : VideoFrameType::kVideoFrameDelta);
      encoder->Encode(VideoFrame(buffer, 90 * 33 * i, 0, kVideoRotation_0),
                      &types);
    }
    ASSERT_EQ(8u, collector.frames.size());

    std::unique_ptr<VideoDecoderFactory> decoders =
        CreateBuiltinVideoDecoderFactory();
    Counters counters;
    // Frames 0-1, then 5-7 after the key frame at 5 that answers the
    // request; 2-4 depend on the lost packet of frame 2.
    counters.expected = 5;
    VideoReceivePipeline::Config config;
    config.codecs.emplace(96, format);
    config.decoder_factory = decoders.get();
    config.sink = &counters;
    config.key_frame_request_sender = &counters;
    config.nack_sender = &counters;
    config.max_wait_ms = 50;
    VideoReceivePipeline pipeline(config);

    uint16_t seq = 1000;
    int64_t now_ms = 0;
    const std::vector<uint8_t> garbage = {0xff, 0x00, 0x13};
    for (size_t f = 0; f < collector.frames.size(); ++f) {
      // The sender answers the key-frame request with frame 5.
      if (f == 5) {
        ASSERT_TRUE(counters.key_requested.Wait(3000));
      }
      const PacketCollector::Frame& frame = collector.frames[f];
      for (size_t p = 0; p < frame.payloads.size(); ++p, ++seq) {
        if (f == 2 && p == 0)
          continue;  // Lost, never retransmitted.
        pipeline.OnRtpPayload(96, seq, frame.timestamp,
                              p + 1 == frame.payloads.size(), frame.payloads[p],
                              now_ms);
      }
      // Padding takes a number between the first frames: nothing is
      // missing there.
      if (f == 0)
        pipeline.OnPaddingPacket(seq++);
      // Wrong payload type and a broken payload between frames.
      pipeline.OnRtpPayload(111, 60000, 1, true, garbage, now_ms);
      pipeline.OnRtpPayload(96, 61000, 1, true, {}, now_ms);
      now_ms += 33;
    }
    ASSERT_TRUE(counters.done.Wait(5000));
    const VideoReceivePipeline::Stats stats = pipeline.GetStats();
    EXPECT_EQ(5, stats.frames_decoded);
    EXPECT_EQ(8, stats.packets_unknown_payload_type);
    EXPECT_EQ(8, stats.packets_malformed);
    EXPECT_EQ(2, stats.key_frames_received);
    EXPECT_EQ(320, stats.frame_width);
    EXPECT_EQ(320, counters.width.load());
    EXPECT_GE(counters.key_frame_requests.load(), 1);
    {
      std::lock_guard<std::mutex> lock(counters.nack_mutex);
      EXPECT_FALSE(counters.nacked.empty());
    }
    EXPECT_FALSE(stats.decoder_implementation.empty());
  }
}

}  // namespace
}  // namespace video_coding
}  // namespace webrtc
