/*
 * Follows audio through the stages between device and network: resampling, capture through the
 * transport to a sink, mixing for playout, and encoding into packets that are decoded again. Most
 * checks compare the level of a generated sine rather than samples, because filters and the lossy
 * codec change the waveform but should keep its loudness. The capture and playout tests call the
 * transport directly and look at the result right after the call. Encoded packets arrive through a
 * callback instead, so PacketLog collects them under a lock and lets the test wait for a number of
 * them.
 */
#include "audio/audio_transport_impl.h"

#include "audio/audio_send_encoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "common_audio/resampler/include/push_resampler.h"
#include "gtest/gtest.h"
#include "modules/audio_coding/audio_receive_playout.h"
#include "modules/audio_mixer/audio_mixer_impl.h"
#include "rtc_base/event.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

// first is the index of the block's first frame in the whole signal. Passing the number of frames
// already produced makes consecutive blocks join without a step. Every channel gets the same 500
// Hz tone with a peak of 10000, so its RMS is about 7071.
std::vector<int16_t> Sine(int rate, size_t frames, size_t channels, int first) {
  std::vector<int16_t> block(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(first + i) / rate;
    for (size_t c = 0; c < channels; ++c)
      block[i * channels + c] =
          static_cast<int16_t>(10000 * std::sin(2 * M_PI * 500 * t));
  }
  return block;
}

// An empty vector gives 0 instead of a division by zero.
double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples)
    sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

TEST(PushResamplerTest, EveryChunkComesOutWhole) {
  // The cases cover a ratio that is not a whole number, a step down, a step up and equal rates.
  const struct {
    int from;
    int to;
    size_t channels;
  } cases[] = {{44100, 48000, 1},
               {48000, 16000, 2},
               {16000, 48000, 1},
               {48000, 48000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // Each case has its own resampler, so no samples held over from one pair of rates reach the
    // next.
    PushResampler<int16_t> resampler;
    ASSERT_EQ(0, resampler.InitializeIfNeeded(c.from, c.to, c.channels));
    const size_t in_frames = c.from / 100;
    const size_t out_frames = c.to / 100;
    std::vector<int16_t> out(out_frames * c.channels);
    std::vector<int16_t> tail;
    for (int chunk = 0; chunk < 20; ++chunk) {
      const std::vector<int16_t> in =
          Sine(c.from, in_frames, c.channels, chunk * in_frames);
      // Lengths count samples over all channels. For 48000 to 16000 in stereo, 960 samples go in
      // and exactly 320 must come out, from the first chunk on.
      ASSERT_EQ(
          static_cast<int>(out.size()),
          resampler.Resample(in.data(), in.size(), out.data(), out.size()));
      // The first ten chunks are left out so that the start of the filter does not lower the
      // measured level.
      if (chunk >= 10)
        tail.insert(tail.end(), out.begin(), out.end());
    }
    // A sine keeps its level through the conversion.
    EXPECT_NEAR(10000 / std::sqrt(2.0), Rms(tail), 700);
  }
  PushResampler<int16_t> resampler;
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(0, 48000, 1));
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(48000, 16000, 0));
  std::vector<int16_t> small(10);
  ASSERT_EQ(0, resampler.InitializeIfNeeded(48000, 16000, 1));
  // 480 samples at this ratio would give 160, which do not fit into an output of 10.
  EXPECT_EQ(-1, resampler.Resample(small.data(), 480, small.data(), 10));
}

// Copies the block, because the test reads it after the call that delivered it has returned. The
// fields have no lock: they are written during the test's own calls into the transport.
class RecordingCaptureSink : public AudioTransportImpl::CaptureSink {
 public:
  void OnProcessedCapture(const int16_t* samples,
                          size_t samples_per_channel,
                          size_t num_channels,
                          int sample_rate_hz) override {
    rate = sample_rate_hz;
    channels = num_channels;
    frames = samples_per_channel;
    last.assign(samples, samples + samples_per_channel * num_channels);
  }
  int rate = 0;
  size_t channels = 0;
  size_t frames = 0;
  std::vector<int16_t> last;
};

TEST(AudioTransportImplTest, CaptureRateFollowsTheSwitch) {
  // The switch caps the rate at 16000 but does not raise an 8000 Hz device. Without it, a 24000 Hz
  // send rate leads to processing at 32000, and a 44100 Hz device to 48000.
  const struct {
    const char* trials;
    int device_rate;
    int send_rate;
    int expected;
  } cases[] = {
      {"", 48000, 48000, 48000},
      {"ZVRTC-EnableForceLowSamplerate/Enabled/", 48000, 48000, 16000},
      {"ZVRTC-EnableForceLowSamplerate/Enabled/", 8000, 48000, 8000},
      {"", 44100, 48000, 48000},
      {"", 48000, 24000, 32000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trials << " " << c.device_rate);
    field_trial::InitFieldTrialsFromString(c.trials);
    // Capture uses neither the mixer nor the second argument, so both may be null here.
    AudioTransportImpl transport(nullptr, nullptr);
    transport.SetSendFormat(c.send_rate, 1);
    EXPECT_EQ(c.expected, transport.ProcessingRateHz(c.device_rate));
    RecordingCaptureSink sink;
    transport.AddCaptureSink(&sink);
    // A stereo device into a mono send stream.
    const size_t frames = c.device_rate / 100;
    for (int block = 0; block < 20; ++block) {
      const std::vector<int16_t> pcm =
          Sine(c.device_rate, frames, 2, block * frames);
      uint32_t level = 0;
      // 4 is the size of a whole stereo frame, two channels of two bytes, not of one sample.
      ASSERT_EQ(0, transport.RecordedDataIsAvailable(pcm.data(), frames, 4, 2,
                                                     c.device_rate, 0, 0, 0,
                                                     false, level));
    }
    EXPECT_EQ(c.expected, sink.rate);
    EXPECT_EQ(1u, sink.channels);
    EXPECT_EQ(static_cast<size_t>(c.expected / 100), sink.frames);
    EXPECT_GT(Rms(sink.last), 5000);
    // The sine has a peak of 10000 and an RMS near 7071, so a result above 9000 shows that the
    // level follows the peak.
    EXPECT_GT(transport.capture_level(), 9000);
    // The transport was given a pointer to a local that is destroyed before the transport is, so
    // the sink has to be removed first.
    transport.RemoveCaptureSink(&sink);
  }
  field_trial::InitFieldTrialsFromString("");
}

TEST(AudioTransportImplTest, PlayoutIsTheMix) {
  rtc::scoped_refptr<AudioMixerImpl> mixer = AudioMixerImpl::Create();
  AudioTransportImpl transport(mixer, nullptr);
  // SDP names Opus with two channels even for mono. Without a stereo parameter the encoder takes
  // mono, hence the blocks of 480 samples below.
  std::unique_ptr<AudioEncoder> encoder =
      CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(
          111, SdpAudioFormat("opus", 48000, 2));
  AudioJitterBuffer::Config config;
  config.payload_type = 111;
  AudioReceivePlayout stream(
      7,
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(
          SdpAudioFormat("opus", 48000, 2)),
      config);
  // 60 blocks put 600 ms into the stream before playout begins. The 30 blocks played later need
  // only 300 ms, so the buffer does not run dry.
  for (int b = 0; b < 60; ++b) {
    rtc::Buffer encoded;
    const std::vector<int16_t> block = Sine(48000, 480, 1, b * 480);
    AudioEncoder::EncodedInfo info = encoder->Encode(480 * b, block, &encoded);
    // The encoder gathers several 10 ms blocks into one packet, so many calls return no bytes and
    // there is nothing to insert.
    if (info.encoded_bytes > 0) {
      stream.InsertPacket(
          info.encoded_timestamp, 111,
          rtc::ArrayView<const uint8_t>(encoded.data(), encoded.size()));
    }
  }
  mixer->AddSource(&stream);
  std::vector<int16_t> out(960);
  std::vector<int16_t> played;
  for (int b = 0; b < 30; ++b) {
    size_t frames_out = 0;
    ASSERT_EQ(0, transport.NeedMorePlayData(480, 4, 2, 48000, out.data(),
                                            frames_out, nullptr, nullptr));
    EXPECT_EQ(480u, frames_out);
    // The first 100 ms are skipped so that decoder and mixer start-up do not pull the level down.
    if (b >= 10)
      played.insert(played.end(), out.begin(), out.end());
  }
  EXPECT_GT(Rms(played), 3000);
  // The mixer refers to the stream by pointer, and the stream is destroyed before the mixer.
  mixer->RemoveSource(&stream);
  // Starts at a value other than 0, so the last check proves that the refused call wrote the count
  // itself.
  size_t frames_out = 7;
  // A block the mixer cannot hold is refused.
  std::vector<int16_t> big(4410 * 2);
  EXPECT_EQ(-1, transport.NeedMorePlayData(4410, 4, 2, 441000, big.data(),
                                           frames_out, nullptr, nullptr));
  EXPECT_EQ(0u, frames_out);
}

struct SentPacket {
  std::vector<uint8_t> payload;
  uint32_t timestamp;
  int payload_type;
};

// Add may run on another thread than WaitFor, so crit_ guards both the packets and the wanted
// count.
class PacketLog {
 public:
  void Add(rtc::ArrayView<const uint8_t> payload, uint32_t timestamp, int pt) {
    rtc::CritScope lock(&crit_);
    // The view does not own its bytes, so they are copied before the callback returns.
    packets_.push_back(
        {std::vector<uint8_t>(payload.begin(), payload.end()), timestamp, pt});
    if (packets_.size() >= wanted_)
      enough_.Set();
  }
  // Returns all packets held, which can be fewer than count after five seconds, or more; callers
  // check the size.
  std::vector<SentPacket> WaitFor(size_t count) {
    {
      // Count and check happen under one lock, so no packet slips between them: either enough are
      // here already or a later Add sets the event. The lock is released before the wait, as Add
      // could not get in otherwise.
      rtc::CritScope lock(&crit_);
      wanted_ = count;
      if (packets_.size() >= count)
        return packets_;
    }
    enough_.Wait(5000);
    rtc::CritScope lock(&crit_);
    return packets_;
  }

 private:
  rtc::CriticalSection crit_;
  std::vector<SentPacket> packets_;
  // So large that Add does not set the event before WaitFor has named a real count.
  size_t wanted_ = 1u << 30;
  rtc::Event enough_;
};

TEST(AudioSendEncoderTest, EncodesProcessedCaptureAtAnyRate) {
  for (bool red : {false, true}) {
    SCOPED_TRACE(red);
    // The encoder's callback refers to the log, so the log is declared first and outlives the
    // encoder.
    PacketLog log;
    AudioSendEncoder::Config config;
    config.encoder_factory = CreateBuiltinAudioEncoderFactory();
    if (red)
      config.red_payload_type = 63;
    std::unique_ptr<AudioSendEncoder> encoder = AudioSendEncoder::Create(
        config,
        [&log](rtc::ArrayView<const uint8_t> payload, uint32_t timestamp,
               int pt) { log.Add(payload, timestamp, pt); });
    ASSERT_TRUE(encoder);
    // The statistics below report 24000, the smaller of the two values.
    encoder->SetTargetBitrate(64000, 24000);
    // 16 kHz stereo capture (the forced low rate) into mono Opus.
    for (int b = 0; b < 40; ++b) {
      const std::vector<int16_t> block = Sine(16000, 160, 2, b * 160);
      encoder->OnProcessedCapture(block.data(), 160, 2, 16000);
    }
    // 40 blocks of 10 ms make 20 packets of 20 ms.
    const std::vector<SentPacket> packets = log.WaitFor(20);
    ASSERT_EQ(20u, packets.size());
    // The second packet is checked because the first has no earlier frame to carry; for the same
    // reason 19 of the 20 packets count as redundant.
    EXPECT_EQ(red ? 63 : 111, packets[1].payload_type);
    // Timestamps run on the 48 kHz Opus clock whatever the capture rate: 20 ms are 960 ticks,
    // although only 320 frames were captured.
    EXPECT_EQ(960u, packets[2].timestamp - packets[1].timestamp);
    const AudioSendEncoder::Stats stats = encoder->GetStats();
    EXPECT_EQ(24000, stats.target_bitrate_bps);
    EXPECT_EQ(20, stats.packets_encoded);
    EXPECT_EQ(red ? 19 : 0, stats.redundant_packets);

    // What was sent decodes to sound.
    AudioJitterBuffer::Config jitter;
    jitter.payload_type = 111;
    jitter.red_payload_type = 63;
    AudioJitterBuffer buffer(
        CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(
            SdpAudioFormat("opus", 48000, 2)),
        jitter);
    std::vector<int16_t> out(480);
    std::vector<int16_t> played;
    for (const SentPacket& packet : packets) {
      buffer.InsertPacket(packet.timestamp, packet.payload_type,
                          packet.payload);
      // A packet holds 20 ms and each call takes out 10 ms, so two calls keep the buffer level.
      for (int i = 0; i < 2; ++i) {
        bool muted = false;
        buffer.GetAudio(out.data(), &muted);
        played.insert(played.end(), out.begin(), out.end());
      }
    }
    // Only the second half is measured, to leave out the start of the codec and the buffer.
    played.erase(played.begin(), played.begin() + played.size() / 2);
    EXPECT_GT(Rms(played), 3000);
  }
}

TEST(AudioSendEncoderTest, MutedTrackSendsSilence) {
  PacketLog log;
  AudioSendEncoder::Config config;
  config.encoder_factory = CreateBuiltinAudioEncoderFactory();
  std::unique_ptr<AudioSendEncoder> encoder = AudioSendEncoder::Create(
      config, [&log](rtc::ArrayView<const uint8_t> payload, uint32_t timestamp,
                     int pt) { log.Add(payload, timestamp, pt); });
  // The blocks below carry the tone at full level, so a quiet result can only come from muting.
  // Packets are still expected, 10 for the 20 blocks.
  encoder->SetMuted(true);
  for (int b = 0; b < 20; ++b) {
    const std::vector<int16_t> block = Sine(48000, 480, 1, b * 480);
    encoder->OnProcessedCapture(block.data(), 480, 1, 48000);
  }
  const std::vector<SentPacket> packets = log.WaitFor(10);
  ASSERT_EQ(10u, packets.size());
  std::unique_ptr<AudioDecoder> decoder =
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(
          SdpAudioFormat("opus", 48000, 2));
  // 5760 samples are 120 ms at 48 kHz, the longest an Opus packet can last.
  std::vector<int16_t> decoded(5760);
  for (const SentPacket& packet : packets) {
    AudioDecoder::SpeechType type;
    const int samples =
        decoder->Decode(packet.payload.data(), packet.payload.size(),
                        decoded.data(), decoded.size(), &type);
    ASSERT_EQ(960, samples);
    // Cut to what was decoded so that Rms ignores the rest of the buffer, then grown again because
    // the next Decode takes its capacity from the size.
    decoded.resize(samples);
    EXPECT_LT(Rms(decoded), 50);
    decoded.resize(5760);
  }

  // A format the sender does not support gives a null encoder, which callers have to check for.
  config.format = SdpAudioFormat("G722", 8000, 1);
  EXPECT_EQ(nullptr, AudioSendEncoder::Create(config, [](auto, auto, auto) {}));
}

}  // namespace
}  // namespace webrtc
