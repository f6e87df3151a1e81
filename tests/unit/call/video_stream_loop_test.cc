/*
 * Runs whole video send and receive streams against each other in one process, mostly in real time
 * with the built-in codecs. Synthetic pictures enter a send stream through a track source, leave
 * as RTP through a pacer and reach a test transport on the pacer's thread. That transport parses
 * each packet, may lose it, and passes the rest to a receive stream or a demultiplexer; decoded
 * frames end in a counting sink. The objects hold raw pointers to each other, so teardown runs
 * from the sending end: send stream, pacer, then receivers. Other tests hand packets straight to a
 * receive stream, or run a send stream on a fake clock without pictures.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "call/rsfec_receive_stream_impl.h"
#include "call/rtp_demuxer.h"
#include "call/video_receive_stream.h"
#include "call/video_send_stream.h"
#include "gtest/gtest.h"
#include "media/base/remote_video_track_source.h"
#include "modules/pacing/paced_sender.h"
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/event.h"
#include "rtc_base/fake_clock.h"
#include "rtc_base/random.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/clock.h"
#include "system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 1111;
constexpr uint32_t kRtxSsrc = 2222;
constexpr int kPayloadType = 96;
constexpr int kRtxPayloadType = 97;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// At 33 ms a picture, 60 pictures take about 2 s to feed. Half of them, 30, is what CountingSink
// calls enough.
constexpr int kFrames = 60;
// At most this many frames are fed while waiting for kFrames / 2 decoded.
constexpr int kMaxFramesFed = 300;

// The RTP path between the pacer and the receive stream, which loses the
// packets `drop` picks.
class LossyNetwork : public Transport {
 public:
  using DropRule = std::function<bool(const RtpPacketReceived&)>;

  LossyNetwork(DropRule drop, RtpPacketSinkInterface* receiver)
      : drop_(std::move(drop)), receiver_(receiver) {}

  bool SendRtp(const uint8_t* data,
               size_t length,
               const PacketOptions& options) override {
    RtpPacketReceived packet;
    // Runs synchronously on the caller's thread: the packet is parsed, judged by the drop rule and
    // handed to the receiver before this returns. Bytes that do not parse are reported as a failed
    // send and are not counted as dropped.
    if (!packet.Parse(data, length))
      return false;
    if (drop_(packet)) {
      ++dropped_;
      // A lost packet still counts as sent, because a real network does not tell the sender about
      // a loss.
      return true;
    }
    packet.set_arrival_time_ms(rtc::TimeMillis());
    receiver_->OnRtpPacket(packet);
    return true;
  }
  bool SendRtcp(const uint8_t* data, size_t length) override { return true; }
  int dropped() const { return dropped_; }

 private:
  const DropRule drop_;
  RtpPacketSinkInterface* const receiver_;
  // Atomic because the pacer's thread counts while the test's thread reads.
  std::atomic<int> dropped_{0};
};

// Carries RTCP into the other side's transceiver.
class RtcpLink : public Transport {
 public:
  void Connect(RtcpTransceiver* to) { to_ = to; }
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override {
    return false;
  }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    // Without a Connect call there is no far end and sending fails. With one, the packet is
    // processed inside this call, on the sending transceiver's thread.
    return to_ != nullptr &&
           to_->ReceivePacket(rtc::ArrayView<const uint8_t>(data, length));
  }

 private:
  RtcpTransceiver* to_ = nullptr;
};

// Calls into the send stream under a lock, so that once Detach returns no
// feedback reaches it.
class FeedbackToSender : public RtcpFeedbackObserver {
 public:
  void Attach(VideoSendStream* stream) {
    // Waits for a feedback call that is already running, since OnNack and OnKeyFrameRequest hold
    // the same mutex while they are inside the stream. The mutex is not recursive, so the stream
    // must not call Attach or Detach from within those calls.
    std::lock_guard<std::mutex> lock(mutex_);
    stream_ = stream;
  }
  void Detach() { Attach(nullptr); }
  void OnNack(uint32_t ssrc, const std::vector<uint16_t>& seqs) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream_)
      stream_->OnNack(ssrc, seqs);
  }
  void OnKeyFrameRequest(uint32_t ssrc, bool fir) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the stream is looked at, so a FIR that arrives after Detach is still
    // included.
    if (fir)
      ++firs_;
    if (stream_)
      stream_->OnKeyFrameRequest(ssrc);
  }
  // FIRs that reached the sender.
  unsigned firs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return firs_;
  }

 private:
  std::mutex mutex_;
  unsigned firs_ = 0;
  VideoSendStream* stream_ = nullptr;
};

// Counts decoded frames and remembers the width of the latest one. The fields are atomic because
// the test polls them while frames are being delivered.
class CountingSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override {
    // Stored before the count goes up, so whoever sees the new count also sees a width.
    width_ = frame.width();
    // True for the 30th frame and for each one after it. The event resets itself when a wait
    // succeeds, so later frames signal it again.
    if (++frames_ >= kFrames / 2)
      enough_.Set();
  }
  std::atomic<int> frames_{0};
  std::atomic<int> width_{0};
  rtc::Event enough_;
};

// Draws a pattern that shifts with `index`, so that consecutive pictures differ and delta frames
// have something to encode. Only the luma plane is patterned; the chroma stays as SetBlack left
// it.
rtc::scoped_refptr<I420Buffer> MakePicture(int index,
                                           int width = kWidth,
                                           int height = kHeight) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, which may be larger than the width.
    uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
    // The value may be negative and is reduced modulo 256 by the cast. For index 1 at x = 0, y = 0
    // it is 3 ^ -2 = -3, stored as 253.
    for (int x = 0; x < width; ++x)
      row[x] = static_cast<uint8_t>((x + 3 * index) ^ (y - 2 * index));
  }
  return buffer;
}

// Captures up to `count` pictures at 30 per second into the stream, fewer
// once `enough` says so.
void FeedFrames(VideoSendStream* stream,
                int count = kFrames,
                const std::function<bool()>& enough = nullptr) {
  rtc::scoped_refptr<RemoteVideoTrackSource> source =
      RemoteVideoTrackSource::Create();
  // Pictures are pushed into the source's sink below, so the stream has to be connected to the
  // source before the loop starts.
  stream->SetSource(source.get(), DegradationPreference::BALANCED);
  // An empty std::function throws when called, so its presence is tested first. With one set, the
  // condition is checked before each picture, and feeding can end without a single one.
  for (int i = 0; i < count && !(enough && enough()); ++i) {
    const int64_t now_ms = rtc::TimeMillis();
    // RTP video time runs at 90 kHz, hence 90 ticks a millisecond. The cast keeps the low 32 bits,
    // so the timestamp wraps as RTP timestamps do.
    source->sink()->OnFrame(VideoFrame(MakePicture(i),
                                       static_cast<uint32_t>(now_ms * 90),
                                       now_ms, kVideoRotation_0));
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  // The source goes; what it captured is still being sent.
  stream->SetSource(nullptr, DegradationPreference::BALANCED);
}

// The decoder's queue drains: waits until the count stops moving.
void WaitForDecodesToSettle(const CountingSink& sink) {
  // No count equals -1, so at least one 200 ms pause takes place even if nothing has been decoded.
  // With a count stuck at 0 the loop runs once and returns. A decoder that pauses for longer than
  // 200 ms is taken as finished, so sending must have ended before this is called.
  int last = -1;
  while (last != sink.frames_) {
    last = sink.frames_;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

enum class Loss { kNone, kOneDeltaPacket, kFirstKeyFrame };

// One run of the loop test: the codec, the packets to lose, and which kind of key-frame request
// the receiver is to use.
struct LoopCase {
  const char* name;
  const char* codec;
  Loss loss;
  // The far end takes key-frame requests by FIR only.
  bool fir = false;
};

// Picks the packets a case loses; called on the pacer thread only.
LossyNetwork::DropRule MakeDropRule(Loss loss) {
  struct State {
    std::set<uint32_t> timestamps;
    uint32_t first_timestamp = 0;
    bool dropped_one = false;
  };
  // std::function copies its callable, so the state sits behind a shared pointer and all copies of
  // the rule work on the same state. It has no lock, which is why the rule must stay on one
  // thread.
  auto state = std::make_shared<State>();
  return [loss, state](const RtpPacketReceived& packet) {
    if (state->timestamps.empty())
      state->first_timestamp = packet.Timestamp();
    // Packets of one frame share a timestamp, so the size of this set is the number of distinct
    // frames seen so far, the current one included. The insertion has to come before the switch:
    // the first packet of the tenth frame must already find a size of 10.
    state->timestamps.insert(packet.Timestamp());
    switch (loss) {
      case Loss::kNone:
        return false;
      case Loss::kOneDeltaPacket:
        // The first packet of the tenth frame, not its retransmission.
        if (!state->dropped_one && packet.Ssrc() == kSsrc &&
            state->timestamps.size() == 10) {
          // Limits the loss to one packet; without the flag the remaining media packets of the
          // tenth frame would match as well.
          state->dropped_one = true;
          return true;
        }
        return false;
      case Loss::kFirstKeyFrame:
        // Also its retransmissions: only a new key frame recovers.
        return packet.Timestamp() == state->first_timestamp;
    }
    return false;
  };
}

SdpVideoFormat FormatFor(const std::string& codec) {
  SdpVideoFormat format(codec);
  // Mode 1 lets a NAL unit be split over several packets, which key frames of these sizes need.
  // The profile is constrained baseline at level 3.1, whose limit of 1280x720 at 30 frames a
  // second just covers the simulcast test. VP8 needs no parameters.
  if (codec == "H264") {
    format.parameters["packetization-mode"] = "1";
    format.parameters["profile-level-id"] = "42e01f";
    format.parameters["level-asymmetry-allowed"] = "1";
  }
  return format;
}

class VideoStreamLoopTest : public ::testing::TestWithParam<LoopCase> {};

// A send stream and a receive stream joined by a lossy network and an RTCP
// link: NACK must bring back a lost packet over RTX, a PLI a lost key frame.
TEST_P(VideoStreamLoopTest, DecodesThroughLoss) {
  const LoopCase& c = GetParam();
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  CountingSink sink;
  FeedbackToSender feedback;
  RtcpLink to_sender;
  // Left unconnected, so whatever RTCP the sending side produces fails to go out. Feedback runs in
  // one direction only, from receiver to sender.
  RtcpLink nowhere;

  RtcpTransceiver::Config sender_rtcp_config;
  sender_rtcp_config.clock = Clock::GetRealTimeClock();
  sender_rtcp_config.outgoing_transport = &nowhere;
  sender_rtcp_config.observer = &feedback;
  sender_rtcp_config.feedback_ssrc = 5;
  // Declared before the receiving transceiver and so destroyed after it: receiver_rtcp sends
  // through to_sender straight into this object.
  RtcpTransceiver sender_rtcp(sender_rtcp_config);
  RtcpTransceiver::Config receiver_rtcp_config;
  receiver_rtcp_config.clock = Clock::GetRealTimeClock();
  receiver_rtcp_config.outgoing_transport = &to_sender;
  receiver_rtcp_config.feedback_ssrc = 6;
  RtcpTransceiver receiver_rtcp(receiver_rtcp_config);
  to_sender.Connect(&sender_rtcp);

  VideoReceiveStream::Config receive_config;
  receive_config.remote_ssrc = kSsrc;
  receive_config.rtx_ssrc = kRtxSsrc;
  receive_config.codecs.emplace(kPayloadType, FormatFor(c.codec));
  // Maps the RTX payload type back to the media payload type it repeats. Together with rtx_ssrc
  // this lets the receiver turn a retransmission into the original packet.
  receive_config.rtx_associated_payload_types[kRtxPayloadType] = kPayloadType;
  receive_config.decoder_factory = decoders.get();
  receive_config.sink = &sink;
  receive_config.rtcp = &receiver_rtcp;
  receive_config.key_frame_request_by_fir = c.fir;
  auto receive_stream = std::make_unique<VideoReceiveStream>(receive_config);

  LossyNetwork network(MakeDropRule(c.loss), receive_stream.get());
  // Held by pointer so that it can be destroyed ahead of the checks. After that no packet reaches
  // the network, and its drop count is final.
  auto pacer = std::make_unique<PacedSender>(&network);
  // Above the encoder's 1 Mbps, which leaves the pacer room for retransmissions and bursts.
  pacer->SetTargetBitrate(1500000);

  VideoSendStream::Config send_config;
  send_config.ssrcs = {kSsrc};
  send_config.rtx_ssrcs = {kRtxSsrc};
  send_config.payload_type = kPayloadType;
  send_config.rtx_payload_type = kRtxPayloadType;
  send_config.format = FormatFor(c.codec);
  send_config.encoder_factory = encoders.get();
  auto send_stream =
      std::make_unique<VideoSendStream>(send_config, pacer.get());
  send_stream->SetTargetBitrate(1000000);
  feedback.Attach(send_stream.get());

  // Frames go in at 30 fps until enough came out: a loaded machine's encoder
  // skips frames it has no time for, so a fixed number fed is not enough.
  FeedFrames(send_stream.get(), kMaxFramesFed,
             [&sink] { return sink.frames_ >= kFrames / 2; });
  // The sink raises its count before it signals, so feeding may stop a moment before the event is
  // set. If all 300 pictures went in without enough coming out, this allows another 3 s.
  EXPECT_TRUE(sink.enough_.Wait(3000)) << sink.frames_;

  send_stream->SetSource(nullptr, DegradationPreference::BALANCED);
  // Both sets of statistics are taken while the streams are alive, since the checks run after the
  // send stream is gone.
  const VideoSendStream::Stats sent = send_stream->GetStats();
  const VideoReceiveStream::Stats received = receive_stream->GetStats();
  // The receive stream is still running and may ask for packets or key frames. Detaching first
  // keeps such a request from reaching a send stream that is being destroyed.
  feedback.Detach();
  // The send stream holds a raw pointer to the pacer, so it has to go first.
  send_stream.reset();
  pacer.reset();

  EXPECT_EQ(sink.width_, kWidth);
  // Stops the test here if there is no layer, because the checks below index the first one.
  ASSERT_EQ(sent.layers.size(), 1u);
  EXPECT_GE(sent.layers[0].frames_sent, kFrames / 2);
  EXPECT_FALSE(sent.encoder.encoder_implementation_name.empty());
  EXPECT_FALSE(received.pipeline.decoder_implementation.empty());
  switch (c.loss) {
    case Loss::kNone:
      EXPECT_EQ(network.dropped(), 0);
      EXPECT_EQ(received.rtx_packets_received, 0);
      break;
    case Loss::kOneDeltaPacket:
      // Exactly one: the retransmission travels on the RTX SSRC, so the drop rule lets it through.
      EXPECT_EQ(network.dropped(), 1);
      EXPECT_GE(received.nack_sent, 1);
      EXPECT_GE(sent.layers[0].retransmitted_packets, 1);
      EXPECT_GE(received.rtx_packets_received, 1);
      break;
    case Loss::kFirstKeyFrame:
      EXPECT_GE(network.dropped(), 1);
      EXPECT_GE(c.fir ? received.fir_sent : received.pli_sent, 1);
      // The request kind that was not configured must stay unused; otherwise the recovery could
      // not be credited to the one under test.
      EXPECT_EQ(0, c.fir ? received.pli_sent : received.fir_sent);
      EXPECT_EQ(c.fir, feedback.firs() > 0);
      // The first key frame is the lost one and the second answers the request.
      EXPECT_GE(sent.layers[0].key_frames_encoded, 2);
      break;
  }
  // Retransmitted and repeated packets must not be counted as unacceptable ones in any of the
  // cases.
  EXPECT_EQ(received.packets_dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    VideoStreamLoopTest,
    ::testing::Values(
        LoopCase{"H264NoLoss", "H264", Loss::kNone},
        LoopCase{"H264NackRecoversAPacket", "H264", Loss::kOneDeltaPacket},
        LoopCase{"H264PliRecoversTheKeyFrame", "H264", Loss::kFirstKeyFrame},
        LoopCase{"Vp8NackRecoversAPacket", "VP8", Loss::kOneDeltaPacket},
        LoopCase{"Vp8PliRecoversTheKeyFrame", "VP8", Loss::kFirstKeyFrame},
        LoopCase{"Vp8FirRecoversTheKeyFrameWithoutPli", "VP8",
                 Loss::kFirstKeyFrame, true}),
    [](const ::testing::TestParamInfo<LoopCase>& info) {
      // GoogleTest makes this part of the test's name, so it must be unique and consist of
      // letters, digits and underscores.
      return std::string(info.param.name);
    });

// Delivers every packet to the demultiplexer, as the transport does.
class DemuxingNetwork : public Transport {
 public:
  explicit DemuxingNetwork(RtpDemuxer* demuxer) : demuxer_(demuxer) {}
  bool SendRtp(const uint8_t* data,
               size_t length,
               const PacketOptions& options) override {
    RtpPacketReceived packet;
    if (!packet.Parse(data, length))
      return false;
    // Parsing does not know when the packet came in, so the arrival time is set here before
    // delivery.
    packet.set_arrival_time_ms(rtc::TimeMillis());
    demuxer_->OnRtpPacket(packet);
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }

 private:
  RtpDemuxer* const demuxer_;
};

// Three simulcast layers of a 720p source, each on its SSRC, each decoded
// by its own receive stream at its own size, lowest first.
TEST(VideoSendStreamTest, SimulcastLayersReachTheirOwnSsrcs) {
  constexpr int kLayers = 3;
  const uint32_t ssrcs[kLayers] = {101, 102, 103};
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  CountingSink sinks[kLayers];
  RtpDemuxer demuxer;
  std::vector<std::unique_ptr<VideoReceiveStream>> receivers;
  // The receivers get neither an RTCP transceiver nor an RTX SSRC. Nothing is lost on this
  // network, so no repair is needed.
  for (int i = 0; i < kLayers; ++i) {
    VideoReceiveStream::Config config;
    config.remote_ssrc = ssrcs[i];
    config.codecs.emplace(kPayloadType, FormatFor("H264"));
    config.decoder_factory = decoders.get();
    config.sink = &sinks[i];
    receivers.push_back(std::make_unique<VideoReceiveStream>(config));
    ASSERT_TRUE(demuxer.AddSink(ssrcs[i], receivers.back().get()));
  }
  DemuxingNetwork network(&demuxer);
  auto pacer = std::make_unique<PacedSender>(&network);
  pacer->SetTargetBitrate(4000000);
  VideoSendStream::Config config;
  config.ssrcs.assign(ssrcs, ssrcs + kLayers);
  config.payload_type = kPayloadType;
  config.format = FormatFor("H264");
  config.encoder_factory = encoders.get();
  auto send_stream = std::make_unique<VideoSendStream>(config, pacer.get());
  send_stream->SetTargetBitrate(3000000);
  send_stream->SetMaxBitrate(1500000);
  rtc::scoped_refptr<RemoteVideoTrackSource> source =
      RemoteVideoTrackSource::Create();
  send_stream->SetSource(source.get(), DegradationPreference::BALANCED);
  // A wait of 0 ms only polls. Feeding ends when the lowest layer has 30 decoded frames, or after
  // 60 pictures if the encoder could not keep up.
  for (int i = 0; i < kFrames && !sinks[0].enough_.Wait(0); ++i) {
    const int64_t now_ms = rtc::TimeMillis();
    source->sink()->OnFrame(VideoFrame(MakePicture(i, 1280, 720),
                                       static_cast<uint32_t>(now_ms * 90),
                                       now_ms, kVideoRotation_0));
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  send_stream->SetSource(nullptr, DegradationPreference::BALANCED);
  const VideoSendStream::Stats stats = send_stream->GetStats();
  send_stream.reset();
  pacer.reset();
  // By now the pacer is gone and delivers nothing more, so the sinks can be taken out. This
  // happens before the receivers are destroyed, so that the demultiplexer is not left with
  // pointers to dead streams.
  for (auto& receiver : receivers)
    demuxer.RemoveSink(receiver.get());

  // A quarter, a half and the whole of the 1280 source width, in the order of the SSRCs.
  const int widths[kLayers] = {320, 640, 1280};
  ASSERT_EQ(stats.layers.size(), static_cast<size_t>(kLayers));
  for (int i = 0; i < kLayers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stats.layers[i].ssrc, ssrcs[i]);
    EXPECT_GT(stats.layers[i].frames_sent, 5);
    EXPECT_EQ(stats.layers[i].width, widths[i]);
    EXPECT_GT(sinks[i].frames_, 5);
    EXPECT_EQ(sinks[i].width_, widths[i]);
  }
}

// `counted_by_stream` tells where the packet is refused. True means the receive stream itself
// counts it in packets_dropped. False means it has the right SSRC and payload type, passes that
// stage and fails later, in the pipeline.
struct BadPacket {
  const char* name;
  uint32_t ssrc;
  int payload_type;
  std::vector<uint8_t> payload;
  bool counted_by_stream;
};

// What the far end may send that is not media of ours: dropped and
// counted, never a crash or a frame.
TEST(VideoReceiveStreamTest, DropsAndCountsBadPackets) {
  const std::vector<BadPacket> cases = {
      {"unknown payload type", kSsrc, 100, {0x65, 1, 2, 3}, true},
      {"RTX without its header", kRtxSsrc, kRtxPayloadType, {0x01}, true},
      {"RTX of an unknown payload type", kRtxSsrc, 120, {0, 1, 0x65, 1}, true},
      {"another SSRC", 3333, kPayloadType, {0x65, 1, 2}, true},
      {"truncated FU-A", kSsrc, kPayloadType, {0x7C}, false},
      {"STAP-A overrunning its length",
       kSsrc,
       kPayloadType,
       {0x78, 0xFF, 0xFF, 0x65},
       false},
      {"reserved NAL type", kSsrc, kPayloadType, {0x1F, 0xAA, 0xBB}, false},
  };
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  CountingSink sink;
  VideoReceiveStream::Config config;
  config.remote_ssrc = kSsrc;
  config.rtx_ssrc = kRtxSsrc;
  config.codecs.emplace(kPayloadType, FormatFor("H264"));
  config.rtx_associated_payload_types[kRtxPayloadType] = kPayloadType;
  config.decoder_factory = decoders.get();
  config.sink = &sink;
  VideoReceiveStream stream(config);
  // A running total over the whole table: it reaches 4 with the fourth case and stays there for
  // the last three.
  int64_t expected_stream_drops = 0;
  uint16_t seq = 100;
  for (const BadPacket& bad : cases) {
    SCOPED_TRACE(bad.name);
    RtpPacketReceived packet;
    packet.SetSsrc(bad.ssrc);
    packet.SetPayloadType(static_cast<uint8_t>(bad.payload_type));
    packet.SetSequenceNumber(seq++);
    // `seq` has already moved on: the first packet has sequence number 100 and timestamp 9000 *
    // 101 = 909000. Each packet is thus 100 ms after the one before and, with the marker set,
    // forms a frame of its own.
    packet.SetTimestamp(9000u * seq);
    packet.SetMarker(true);
    uint8_t* out = packet.AllocatePayload(bad.payload.size());
    std::copy(bad.payload.begin(), bad.payload.end(), out);
    // Goes to the stream directly, because a demultiplexer would not route the foreign SSRC here
    // and the stream's own check would go untested.
    stream.OnRtpPacket(packet);
    if (bad.counted_by_stream)
      ++expected_stream_drops;
    const VideoReceiveStream::Stats stats = stream.GetStats();
    EXPECT_EQ(stats.packets_dropped, expected_stream_drops);
    EXPECT_EQ(stats.pipeline.frames_decoded, 0);
  }
  // The sum is tested because a refused payload may be counted as malformed or as discarded, and
  // the test does not fix which.
  EXPECT_GT(stream.GetStats().pipeline.packets_malformed +
                stream.GetStats().pipeline.packets_discarded,
            0);
  EXPECT_EQ(sink.frames_, 0);
}

// The SEI user data a receive stream reads from its frames.
class SeiRecorder {
 public:
  void OnSei(uint32_t timestamp, const std::string& content) {
    // The callback fires while the stream runs, and the test reads the contents between its
    // phases, so both sides take the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    timestamps_.insert(timestamp);
    contents_.push_back(content);
  }
  size_t frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timestamps_.size();
  }
  std::vector<std::string> contents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_;
  }

 private:
  std::mutex mutex_;
  // A set, so two messages in the same frame count as one frame. Comparing its size with the
  // number of contents shows whether a frame carried more than one.
  std::set<uint32_t> timestamps_;
  std::vector<std::string> contents_;
};

// An SEI request on the send stream reaches the receiving end inside the
// H.264 frames, as many times as asked, its bytes unchanged; VP8 frames
// never carry one.
TEST(VideoSendStreamTest, SeiUserDataReachesTheReceiver) {
  for (const char* codec : {"H264", "VP8"}) {
    SCOPED_TRACE(codec);
    const bool h264 = std::string(codec) == "H264";
    std::unique_ptr<VideoEncoderFactory> encoders =
        CreateBuiltinVideoEncoderFactory();
    std::unique_ptr<VideoDecoderFactory> decoders =
        CreateBuiltinVideoDecoderFactory();
    CountingSink sink;
    SeiRecorder sei;
    RtpDemuxer demuxer;
    VideoReceiveStream::Config receive_config;
    receive_config.remote_ssrc = kSsrc;
    receive_config.codecs.emplace(kPayloadType, FormatFor(codec));
    receive_config.decoder_factory = decoders.get();
    receive_config.sink = &sink;
    receive_config.sei_callback =
        [&sei](uint32_t timestamp, const std::string& uuid,
               const std::string& content) { sei.OnSei(timestamp, content); };
    auto receive_stream = std::make_unique<VideoReceiveStream>(receive_config);
    ASSERT_TRUE(demuxer.AddSink(kSsrc, receive_stream.get()));
    DemuxingNetwork network(&demuxer);
    auto pacer = std::make_unique<PacedSender>(&network);
    pacer->SetTargetBitrate(1500000);
    VideoSendStream::Config send_config;
    send_config.ssrcs = {kSsrc};
    send_config.payload_type = kPayloadType;
    send_config.format = FormatFor(codec);
    send_config.encoder_factory = encoders.get();
    auto send_stream =
        std::make_unique<VideoSendStream>(send_config, pacer.get());
    send_stream->SetTargetBitrate(1000000);
    // The length is passed because a string built from the bare literal would end at the first
    // zero byte. The content includes 00 00 01, the H.264 start code, so it arrives unchanged only
    // if it is escaped inside the NAL unit and unescaped again.
    const std::string content("id\x00\x00\x01\x00\x00\x00end", 11);
    // Each phase feeds frames until enough were decoded: a loaded
    // machine's encoder skips frames.
    auto feed_until_decoded = [&](int more) {
      // Relative to what is decoded now: with 10 frames decoded and 8 more asked for, feeding ends
      // at 18 or after 300 pictures.
      const int target = sink.frames_ + more;
      FeedFrames(send_stream.get(), kMaxFramesFed,
                 [&] { return sink.frames_ >= target; });
    };
    // Asks for two messages. The 8 decoded frames that follow give both time to go out before the
    // next request replaces this one.
    send_stream->UpdateSeiInfo(2, content, "");
    feed_until_decoded(8);
    const std::string every("every image");
    send_stream->UpdateSeiInfo(-1, every, "");
    feed_until_decoded(8);
    const size_t while_running = sei.contents().size();
    // A count of 0 ends the repetition that -1 started. Pictures encoded before this call may
    // still be on their way with a message.
    send_stream->UpdateSeiInfo(0, every, "");
    // Lets those pictures drain before the baseline is taken, so that the 8 frames after it show
    // whether new messages are still being added.
    feed_until_decoded(4);
    const size_t after_stop = sei.contents().size();
    feed_until_decoded(8);
    send_stream.reset();
    pacer.reset();
    // Sending has ended, but the decoder may still hold frames. The receive stream is kept until
    // the count rests, then removed from the demultiplexer and destroyed.
    WaitForDecodesToSettle(sink);
    demuxer.RemoveSink(receive_stream.get());
    receive_stream.reset();

    const std::vector<std::string> contents = sei.contents();
    if (!h264) {
      EXPECT_TRUE(contents.empty());
      continue;
    }
    // Two counted images, then one per image while the request runs, and
    // none once it stopped.
    ASSERT_GE(while_running, 2u + 4u);
    EXPECT_EQ(contents[0], content);
    EXPECT_EQ(contents[1], content);
    EXPECT_EQ(contents[2], every);
    EXPECT_EQ(std::count(contents.begin(), contents.end(), content), 2);
    // Nothing was added after the baseline, so the stop took effect.
    EXPECT_EQ(contents.size(), after_stop);
    EXPECT_EQ(sei.frames(), contents.size());
  }
}

constexpr uint32_t kFecSsrc = 3333;
constexpr int kFecPayloadType = 106;

// RS-FEC between a send stream and its receive side (video receive stream
// and RS-FEC receive stream on one demultiplexer), over a network that
// loses packets and carries no feedback: only the FEC brings a lost packet
// back.
// Loses packets of the media and FEC streams at random, one at a time or
// in bursts, and delivers the rest to the demultiplexer. Pacer thread.
class RandomLossNetwork : public Transport {
 public:
  RandomLossNetwork(RtpDemuxer* demuxer, int loss_percent, int max_burst)
      : demuxer_(demuxer), loss_percent_(loss_percent), max_burst_(max_burst) {}

  bool SendRtp(const uint8_t* data,
               size_t length,
               const PacketOptions& options) override {
    RtpPacketReceived packet;
    if (!packet.Parse(data, length))
      return false;
    ++sent_;
    // A new burst is drawn for only when none is running. With 10 percent and bursts of up to 2, a
    // draw from 0 to 99 below 10 / 2 = 5 starts one of 1 or 2 packets. With 5 percent and single
    // losses the limit is 5 as well. The division is whole, so a percentage smaller than max_burst
    // would lose nothing.
    if (burst_left_ == 0 &&
        static_cast<int>(random_.Rand(99)) < loss_percent_ / max_burst_) {
      burst_left_ = static_cast<int>(random_.Rand(1, max_burst_));
    }
    if (burst_left_ > 0) {
      --burst_left_;
      ++lost_;
      return true;
    }
    packet.set_arrival_time_ms(rtc::TimeMillis());
    demuxer_->OnRtpPacket(packet);
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }

  int sent() const { return sent_; }
  int lost() const { return lost_; }

 private:
  RtpDemuxer* const demuxer_;
  const int loss_percent_;
  const int max_burst_;
  // The fixed seed repeats the same series of draws in each run. Which packet meets which draw
  // still depends on how the encoder and pacer split the stream.
  Random random_{4242};
  int burst_left_ = 0;
  std::atomic<int> sent_{0};
  std::atomic<int> lost_{0};
};

// What the connection does with a rebuilt packet: back through the
// demultiplexer, marked.
class Reinjector : public RecoveredPacketReceiver {
 public:
  explicit Reinjector(RtpDemuxer* demuxer) : demuxer_(demuxer) {}
  void OnRecoveredPacket(const uint8_t* data, size_t length) override {
    RtpPacketReceived packet;
    if (!packet.Parse(data, length))
      return;
    // Set before delivery, so that whoever gets the packet from the demultiplexer can tell a
    // rebuilt one from one that arrived.
    packet.set_recovered(true);
    packet.set_arrival_time_ms(rtc::TimeMillis());
    demuxer_->OnRtpPacket(packet);
  }

 private:
  RtpDemuxer* const demuxer_;
};

struct Outcome {
  int frames_decoded = 0;
  int64_t frames_sent = 0;
  int packets_lost = 0;
  int64_t fec_sent = 0;
  int64_t recovered = 0;
};

// Sends 60 pictures over a fresh lossy network, with or without RS-FEC, and returns the counts
// once everything has been torn down. All objects are local, so two runs share no stream state.
Outcome RunLoop(bool rsfec, int loss_percent, int max_burst) {
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  CountingSink sink;
  RtpDemuxer demuxer;
  Reinjector reinjector(&demuxer);

  std::unique_ptr<RSfecReceiveStreamImpl> fec_stream;
  if (rsfec) {
    RSfecReceiveStream::Config fec_config;
    fec_config.payload_type = kFecPayloadType;
    fec_config.remote_ssrc = kFecSsrc;
    fec_config.protected_media_ssrcs = {kSsrc};
    fec_stream = std::make_unique<RSfecReceiveStreamImpl>(
        Clock::GetRealTimeClock(), &demuxer, fec_config, &reinjector);
  }
  // No RTCP transceiver and no RTX SSRC are set, so the receiver can neither ask for a packet
  // again nor request a key frame.
  VideoReceiveStream::Config receive_config;
  receive_config.remote_ssrc = kSsrc;
  const SdpVideoFormat format = FormatFor("H264");
  receive_config.codecs.emplace(kPayloadType, format);
  receive_config.decoder_factory = decoders.get();
  receive_config.sink = &sink;
  // The FEC stream also needs the media packets that did arrive: a missing one is rebuilt from
  // them together with the FEC packets.
  if (fec_stream)
    receive_config.secondary_sinks.push_back(fec_stream.get());
  auto receive_stream = std::make_unique<VideoReceiveStream>(receive_config);
  // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and does not
  // compile in a function that returns one.
  EXPECT_TRUE(demuxer.AddSink(kSsrc, receive_stream.get()));

  RandomLossNetwork network(&demuxer, loss_percent, max_burst);
  auto pacer = std::make_unique<PacedSender>(&network);
  pacer->SetTargetBitrate(1500000);
  VideoSendStream::Config send_config;
  send_config.ssrcs = {kSsrc};
  send_config.payload_type = kPayloadType;
  send_config.format = format;
  send_config.encoder_factory = encoders.get();
  if (rsfec) {
    // Payload type, SSRC and protected SSRC must match what the receiving side was given above, or
    // the FEC packets cannot be matched to the media.
    send_config.rsfec.payload_type = kFecPayloadType;
    send_config.rsfec.ssrc = kFecSsrc;
    send_config.rsfec.protected_media_ssrcs = {kSsrc};
  }
  auto send_stream =
      std::make_unique<VideoSendStream>(send_config, pacer.get());
  // Well below the pacer's 1.5 Mbps, so the FEC packets added to the media also fit.
  send_stream->SetTargetBitrate(800000);
  FeedFrames(send_stream.get());
  Outcome outcome;
  const VideoSendStream::Stats sent = send_stream->GetStats();
  // Absent when the stream has no RS-FEC, in which case fec_sent keeps its 0.
  if (sent.rsfec)
    outcome.fec_sent = sent.rsfec->packets_sent;
  outcome.frames_sent = sent.layers[0].frames_sent;
  send_stream.reset();
  pacer.reset();
  WaitForDecodesToSettle(sink);
  demuxer.RemoveSink(receive_stream.get());
  if (fec_stream)
    outcome.recovered = fec_stream->GetStats().packets_recovered;
  // The receive stream holds the FEC stream as a secondary sink, so it is destroyed before it.
  receive_stream.reset();
  fec_stream.reset();
  outcome.frames_decoded = sink.frames_;
  outcome.packets_lost = network.lost();
  return outcome;
}

struct LossCase {
  const char* name;
  int loss_percent;
  int max_burst;
  // Frames decoded with RS-FEC at least, of those sent.
  double min_share;
};

class RsfecStreamLoopTest : public ::testing::TestWithParam<LossCase> {};

// Without feedback a lost packet stops the decoder until the next key
// frame; with RS-FEC the groups that lose no more than their FEC packets
// come back whole.
TEST_P(RsfecStreamLoopTest, FecKeepsFramesDecoding) {
  const LossCase& c = GetParam();
  // The same loss settings with and without RS-FEC. The first run shows what protection achieves,
  // the second is the baseline it has to beat.
  const Outcome with_fec = RunLoop(true, c.loss_percent, c.max_burst);
  const Outcome without_fec = RunLoop(false, c.loss_percent, c.max_burst);
  SCOPED_TRACE(testing::Message()
               << "with RS-FEC " << with_fec.frames_decoded << " of "
               << with_fec.frames_sent << " decoded, without "
               << without_fec.frames_decoded << " of "
               << without_fec.frames_sent);
  // These three make sure the comparison means something: packets were lost, FEC was sent and some
  // of the losses were repaired.
  EXPECT_GT(with_fec.packets_lost, 0);
  EXPECT_GT(with_fec.fec_sent, 0);
  EXPECT_GT(with_fec.recovered, 0);
  EXPECT_EQ(without_fec.fec_sent, 0);
  // Shares of the frames sent: a loaded machine's encoder skips frames.
  ASSERT_GT(with_fec.frames_sent, 0);
  // Both counts are divisors below, so the test stops here if either run sent nothing.
  ASSERT_GT(without_fec.frames_sent, 0);
  const double with_share =
      static_cast<double>(with_fec.frames_decoded) / with_fec.frames_sent;
  const double without_share =
      static_cast<double>(without_fec.frames_decoded) / without_fec.frames_sent;
  EXPECT_GT(with_share, without_share);
  // With a minimum of 2/3 and 60 frames sent, at least 40 must be decoded; with 1/3, at least 20.
  EXPECT_GE(with_share, c.min_share);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RsfecStreamLoopTest,
    ::testing::Values(LossCase{"FivePercentRandom", 5, 1, 2.0 / 3},
                      LossCase{"TenPercentInPairs", 10, 2, 1.0 / 3}),
    [](const ::testing::TestParamInfo<LossCase>& info) {
      return std::string(info.param.name);
    });

// Accepts packets and discards them, for a test that looks at what the sender records and not at
// what arrives.
class DroppingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override {
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// A stream with RS-FEC records its FEC bitrate once, at its end, when it
// ran long enough to average it; a shorter one, or one without RS-FEC,
// records nothing.
TEST(VideoSendStreamTest, RecordsTheFecBitrateOfALongEnoughStream) {
  struct Case {
    const char* name;
    bool rsfec;
    bool screencast;
    int64_t run_ms;
    const char* histogram;
    int samples;
  };
  // The runs of 9 s and 11 s lie on either side of the shortest duration that gets recorded.
  // Screen content goes to a histogram of its own.
  const Case cases[] = {
      {"RS-FEC for 11 s", true, false, 11000,
       "WebRTC.Video.FecBitrateSentInKbps", 1},
      {"screen content", true, true, 11000,
       "WebRTC.Video.Screenshare.FecBitrateSentInKbps", 1},
      {"RS-FEC for 9 s", true, false, 9000, "WebRTC.Video.FecBitrateSentInKbps",
       0},
      {"no RS-FEC", false, false, 11000, "WebRTC.Video.FecBitrateSentInKbps",
       0},
  };
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  DroppingTransport transport;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Histograms are shared by the whole process, so samples of earlier cases or tests would
    // otherwise be counted here.
    metrics::Reset();
    {
      // Comes first in the scope so that the pacer and the stream live entirely on fake time; the
      // 11 s then pass without waiting.
      rtc::ScopedFakeClock clock;
      PacedSender pacer(&transport);
      VideoSendStream::Config config;
      config.ssrcs = {kSsrc};
      config.payload_type = kPayloadType;
      config.format = FormatFor("H264");
      config.encoder_factory = encoders.get();
      config.is_screencast = c.screencast;
      if (c.rsfec) {
        config.rsfec.payload_type = kFecPayloadType;
        config.rsfec.ssrc = kFecSsrc;
        config.rsfec.protected_media_ssrcs = {kSsrc};
      }
      auto stream = std::make_unique<VideoSendStream>(config, &pacer);
      clock.AdvanceTimeMs(c.run_ms);
      // The sample is written when the stream ends, so it is destroyed here, after the clock has
      // moved and before the histogram is read.
      stream.reset();
    }
    EXPECT_EQ(metrics::NumSamples(c.histogram), c.samples);
    // No picture was fed, so no FEC was sent and the recorded average is 0 kbps. `count` tells
    // whether the value 0 occurs among the samples.
    EXPECT_EQ(metrics::Samples(c.histogram).count(0), c.samples ? 1u : 0u);
  }
  metrics::Reset();
}

}  // namespace
}  // namespace webrtc
