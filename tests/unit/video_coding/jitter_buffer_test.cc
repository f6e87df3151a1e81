#include <cstdint>
#include <functional>
#include <memory>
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
#include "modules/video_coding/nack_module.h"
#include "modules/video_coding/packet_buffer.h"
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

  // A gap that is never filled: after the wait, skip to the key frame.
  buffer.InsertFrame(MakeFrame(20, 20, false), 100);
  buffer.InsertFrame(MakeFrame(21, 22, true), 110);
  EXPECT_EQ(nullptr, buffer.NextFrame(150, &key_needed));
  next = buffer.NextFrame(200, &key_needed);
  ASSERT_TRUE(next);
  EXPECT_EQ(21, next->first_seq_num);
  EXPECT_EQ(1 + 1, buffer.dropped_frames());

  // After a decode error only a key frame goes on.
  buffer.DecodeFailed();
  buffer.InsertFrame(MakeFrame(23, 23, false), 300);
  EXPECT_EQ(nullptr, buffer.NextFrame(300, &key_needed));
  EXPECT_TRUE(key_needed);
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
  void SendNack(const std::vector<uint16_t>& seqs) override {
    nacked.insert(nacked.end(), seqs.begin(), seqs.end());
  }
  void OnFrame(const VideoFrame& frame) override {
    ++frames;
    width = frame.width();
    if (frames == expected)
      done.Set();
  }
  std::atomic<int> key_frame_requests{0};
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
    EXPECT_FALSE(counters.nacked.empty());
    EXPECT_FALSE(stats.decoder_implementation.empty());
  }
}

}  // namespace
}  // namespace video_coding
}  // namespace webrtc
