// The kit's media path on one machine without the network: a 1280x720,
// 30 fps stream encoded, packetized, reassembled, decoded and delivered to
// a sink, and 48 kHz Opus audio through the jitter buffer. Reports CPU
// seconds per media second and capture-to-sink latency.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "bench/media/moving_picture.h"
#include "media/engine/simulcast.h"
#include "modules/audio_coding/audio_jitter_buffer.h"
#include "modules/rtp_rtcp/source/rtp_format.h"
#include "modules/rtp_rtcp/source/rtp_packet.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "modules/video_coding/video_receive_pipeline.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;

// CPU time of every thread of the process (encoder here, decoder on its
// queue).
double ProcessCpuSeconds() {
  // This clock adds up the time of all threads since the process began, so only the difference of
  // two readings is of use.
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

class LatencySink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  // Rebuilds the capture time from 32 bits: the upper bits that the cast in RunVideoPipeline cuts
  // off are taken from the present clock. A capture at 1234567 us travels as 12345 and comes back
  // as 1234500, so rounding adds up to 99 us to a latency.
  void OnFrame(const VideoFrame& frame) override {
    // The RTP timestamp carries the capture time in units of 100 us (the
    // run is far shorter than its wrap-around).
    const int64_t captured_us = static_cast<int64_t>(frame.timestamp()) * 100 +
                                (rtc::TimeMicros() / 100 >> 32 << 32) * 100;
    // Added before the count goes up, so that a thread that sees the new count also sees this
    // frame's latency in the total.
    total_latency_us += rtc::TimeMicros() - captured_us;
    ++frames;
    delivered.Set();
  }
  std::atomic<int64_t> total_latency_us{0};
  std::atomic<int> frames{0};
  // Resets itself when a wait ends. A signal left from an earlier frame can still wake the loop
  // once, which is why the loop checks `frames` as well.
  rtc::Event delivered;
};

// Stands in the network's place: cuts each encoded image into RTP payloads and hands them straight
// to the pipeline, in order.
class Packetizer : public EncodedImageCallback {
 public:
  explicit Packetizer(VideoReceivePipeline* pipeline) : pipeline_(pipeline) {}
  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* info,
                        const RTPFragmentationHeader* fragmentation) override {
    RTPVideoHeader header;
    header.h264.packetization_mode = H264PacketizationMode::NonInterleaved;
    std::unique_ptr<RtpPacketizer> packetizer = RtpPacketizer::Create(
        info->codecType,
        rtc::ArrayView<const uint8_t>(image.data(), image.size()),
        PayloadSizeLimits(), header, fragmentation);
    // One packet is refilled for each payload of the image; its capacity leaves room for the RTP
    // header beside the payload.
    RtpPacket packet(nullptr, 1500);
    while (packetizer && packetizer->NumPackets() > 0 &&
           packetizer->NextPacket(&packet)) {
      pipeline_->OnRtpPayload(96, seq_++, image.Timestamp(), packet.Marker(),
                              packet.payload(), rtc::TimeMillis());
    }
    return Result(Result::OK);
  }

 private:
  VideoReceivePipeline* const pipeline_;
  // Runs on across images, so the pipeline sees no gap between frames, and wraps from 65535 to 0
  // as RTP sequence numbers do.
  uint16_t seq_ = 1;
};

void RunVideoPipeline(benchmark::State& state, const SdpVideoFormat& format) {
  const VideoCodecType type = PayloadStringToCodecType(format.name.c_str());
  std::unique_ptr<VideoEncoder> encoder =
      CreateBuiltinVideoEncoderFactory()->CreateVideoEncoder(format);
  // The config takes plain pointers to this factory and to the sink, so both are declared before
  // the pipeline and destroyed after it.
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  LatencySink sink;
  VideoReceivePipeline::Config config;
  // Must be the payload type that Packetizer passes with each payload.
  config.codecs.emplace(96, format);
  config.decoder_factory = decoders.get();
  config.sink = &sink;
  VideoReceivePipeline pipeline(config);
  Packetizer packetizer(&pipeline);
  VideoCodec codec = cricket::CreateVideoCodec(
      type, {cricket::GetSingleLayer(kWidth, kHeight, 56, kFps)},
      VideoCodecMode::kRealtimeVideo);
  encoder->InitEncode(&codec, 2, 1200);
  encoder->RegisterEncodeCompleteCallback(&packetizer);

  const MovingPicture picture(kWidth, kHeight);
  int index = 0;
  // Read after the set-up, so that creating and initialising the codecs is not charged to the
  // media.
  const double cpu_start = ProcessCpuSeconds();
  for (auto _ : state) {
    const int64_t now_us = rtc::TimeMicros();
    VideoFrame frame(picture.Frame(index), static_cast<uint32_t>(now_us / 100),
                     0, kVideoRotation_0);
    // Read before Encode, because the frame may reach the sink before the wait below begins; a
    // later reading could miss that and wait for nothing. If no frame comes, the wait gives up
    // after 200 ms without a signal.
    const int before = sink.frames;
    encoder->Encode(frame, nullptr);
    // Wait for the decoded frame: the loop measures the whole path.
    while (sink.frames == before && sink.delivered.Wait(200)) {
    }
    ++index;
  }
  const double cpu_seconds = ProcessCpuSeconds() - cpu_start;
  // At least 1, so that the divisions below stay defined when nothing was delivered.
  const double frames = std::max(1, sink.frames.load());
  state.counters["frames_delivered"] = frames;
  state.counters["latency_ms"] = sink.total_latency_us / frames / 1000.0;
  // 300 delivered frames are 10 s of media, so 2.5 s of CPU time gives 0.25.
  state.counters["cpu_s_per_media_s"] = cpu_seconds / (frames / kFps);
  encoder->Release();
}

void BM_VideoPipelineH264(benchmark::State& state) {
  RunVideoPipeline(state, CreateH264Format(true, "1"));
}
// Much of an iteration is spent waiting for the decoder's thread, so wall time, not this thread's
// CPU time, has to set the number of iterations.
BENCHMARK(BM_VideoPipelineH264)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VideoPipelineVp8(benchmark::State& state) {
  RunVideoPipeline(state, SdpVideoFormat("VP8"));
}
BENCHMARK(BM_VideoPipelineVp8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration: 20 ms of 48 kHz mono through Opus and the jitter buffer.
void BM_AudioOpusRoundTrip(benchmark::State& state) {
  const SdpAudioFormat format("opus", 48000, 2, {{"useinbandfec", "1"}});
  std::unique_ptr<AudioEncoder> encoder =
      CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(111, format);
  AudioJitterBuffer::Config config;
  // The same payload type as given to the encoder above and to InsertPacket below.
  config.payload_type = 111;
  AudioJitterBuffer buffer(
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(format), config);
  // 10 ms of mono at 48 kHz, the block that one Encode call takes.
  std::vector<int16_t> block(480);
  std::vector<int16_t> out(480);
  uint32_t timestamp = 0;
  const double cpu_start = ProcessCpuSeconds();
  for (auto _ : state) {
    for (int b = 0; b < 2; ++b) {
      for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>(
            8000 * std::sin(2 * M_PI * 440 * (timestamp + i) / 48000.0));
      rtc::Buffer encoded;
      AudioEncoder::EncodedInfo info =
          encoder->Encode(timestamp, block, &encoded);
      // The encoder gathers blocks until a packet is full and reports no bytes before that.
      if (info.encoded_bytes > 0) {
        // The packet is stamped with the time of its first block, not the current one: blocks 0
        // and 480 make a packet stamped 0.
        buffer.InsertPacket(
            info.encoded_timestamp, 111,
            rtc::ArrayView<const uint8_t>(encoded.data(), encoded.size()));
      }
      timestamp += 480;
      bool muted = false;
      buffer.GetAudio(out.data(), &muted);
    }
  }
  // Each iteration carries 0.02 s of audio, so 1000 iterations count as 20 s of media.
  state.counters["cpu_s_per_media_s"] =
      (ProcessCpuSeconds() - cpu_start) / (state.iterations() * 0.02);
}
BENCHMARK(BM_AudioOpusRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
