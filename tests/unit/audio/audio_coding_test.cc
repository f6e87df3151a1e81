/*
 * Sends an Opus-coded sine through the encoders, the RED wrapper, the jitter buffer and the mixer,
 * and checks sizes, counters and loudness rather than exact samples. SineBlock feeds EncodeSine,
 * whose packets go into an AudioJitterBuffer, either directly or inside the AudioReceivePlayout
 * that SinePlayout builds. No clock is involved: time advances by 10 ms with each GetAudio or Mix
 * call, so the ratio of packets inserted to blocks pulled decides how full a buffer gets. With the
 * default format a packet covers 20 ms, and two pulls per packet keep it level.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "gtest/gtest.h"
#include "modules/audio_coding/audio_jitter_buffer.h"
#include "modules/audio_coding/audio_receive_playout.h"
#include "modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "modules/audio_coding/codecs/red/audio_encoder_copy_red.h"
#include "modules/audio_mixer/audio_mixer_impl.h"

namespace webrtc {
namespace {

// Both fit in seven bits, which RED needs because it uses the top bit of the same byte as a flag:
// 111 is 0x6F, and 0xEF with the flag set.
constexpr int kOpusPt = 111;
constexpr int kRedPt = 63;

// Returns 10 ms at 48 kHz, which is 480 samples per channel, interleaved, with the same value in
// every channel.
std::vector<int16_t> SineBlock(int block_index, size_t channels) {
  std::vector<int16_t> block(480 * channels);
  for (size_t i = 0; i < 480; ++i) {
    // Time is counted from the start of the stream, not of the block, so consecutive blocks join
    // without a break in the wave. Block 1 starts at 480 / 48000 = 0.01 s.
    const double t = (block_index * 480 + i) / 48000.0;
    // A peak of 8000 gives an RMS of about 5657, the level to hold the loudness limits of 1000 and
    // 2000 in the tests against.
    const int16_t value =
        static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
    for (size_t c = 0; c < channels; ++c)
      block[i * channels + c] = value;
  }
  return block;
}

// Counts interleaved samples, not frames, so callers pass the full length of the buffer. The
// square is taken in double and can't overflow, and a count of 0 gives 0.
double Rms(const int16_t* samples, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return count ? std::sqrt(sum / count) : 0;
}

// Opus is signalled as 48000 Hz with 2 channels whatever it carries. Mono or stereo is decided by
// the "stereo" parameter, so an empty parameter set means mono here.
SdpAudioFormat OpusFormat(const SdpAudioFormat::Parameters& parameters) {
  return SdpAudioFormat("opus", 48000, 2, parameters);
}

struct EncodedPacket {
  uint32_t timestamp;
  int payload_type;
  std::vector<uint8_t> payload;
};

// `blocks` counts 10 ms inputs, not packets. The encoder collects input and reports 0 bytes until
// a packet is full, so 80 blocks at 20 ms a packet come out as 40 packets.
std::vector<EncodedPacket> EncodeSine(AudioEncoder* encoder, int blocks) {
  std::vector<EncodedPacket> packets;
  for (int b = 0; b < blocks; ++b) {
    // A new buffer for each call, because encoders append to it. Reusing one would put earlier
    // packets in front of the current payload.
    rtc::Buffer encoded;
    const std::vector<int16_t> block = SineBlock(b, encoder->NumChannels());
    AudioEncoder::EncodedInfo info = encoder->Encode(480 * b, block, &encoded);
    if (info.encoded_bytes > 0) {
      // Takes the timestamp the encoder reports, since a packet starts earlier than the block that
      // completes it: blocks 0 and 1 make a packet that starts at 0, not 480.
      packets.push_back({info.encoded_timestamp, info.payload_type,
                         std::vector<uint8_t>(
                             encoded.data(), encoded.data() + encoded.size())});
    }
  }
  return packets;
}

TEST(OpusConfigTest, ReadsTheFmtp) {
  struct Case {
    SdpAudioFormat::Parameters parameters;
    size_t channels;
    bool fec;
    int bitrate;
    int frame_ms;
  };
  // The rows cover the defaults, stereo doubling the default rate to 64000, values taken as given,
  // a rate capped at 510000, and unusable values: "abc" falls back to 32000 and a ptime of 5 to 20
  // ms.
  const Case cases[] = {
      {{}, 1, false, 32000, 20},
      {{{"stereo", "1"}, {"useinbandfec", "1"}}, 2, true, 64000, 20},
      {{{"maxaveragebitrate", "20000"}, {"ptime", "40"}}, 1, false, 20000, 40},
      {{{"maxaveragebitrate", "999999999"}}, 1, false, 510000, 20},
      {{{"maxaveragebitrate", "abc"}, {"ptime", "5"}}, 1, false, 32000, 20},
  };
  for (const Case& c : cases) {
    absl::optional<AudioEncoderOpusConfig> config =
        AudioEncoderOpusConfig::FromSdp(OpusFormat(c.parameters));
    // Has to stop here on failure, as the lines below dereference the optional.
    ASSERT_TRUE(config);
    EXPECT_EQ(c.channels, config->num_channels);
    EXPECT_EQ(c.fec, config->fec_enabled);
    EXPECT_EQ(c.bitrate, config->bitrate_bps);
    EXPECT_EQ(c.frame_ms, config->frame_size_ms);
  }
  // Formats other than Opus are turned down in both places: the parser returns no config and the
  // factory no encoder.
  EXPECT_FALSE(
      AudioEncoderOpusConfig::FromSdp(SdpAudioFormat("PCMU", 8000, 1)));
  EXPECT_FALSE(CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(
      0, SdpAudioFormat("G722", 8000, 1)));
}

// Packets through the jitter buffer with the given ones lost.
AudioJitterBuffer::Stats PlayThrough(const std::vector<EncodedPacket>& packets,
                                     const std::vector<size_t>& lost,
                                     const SdpAudioFormat& format,
                                     int red_pt,
                                     double* rms) {
  AudioJitterBuffer::Config config;
  config.payload_type = kOpusPt;
  // Callers without RED pass -1, which can't equal the payload type of any packet.
  config.red_payload_type = red_pt;
  AudioJitterBuffer buffer(
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(format), config);
  std::vector<int16_t> out(480 * buffer.channels());
  // Collects all output for the loudness check, which covers the middle half. For 40 mono packets,
  // 38400 samples, that is 19200 samples from sample 9600 on, so a loss at packet 10 falls inside
  // it.
  std::vector<int16_t> played;
  for (size_t p = 0; p < packets.size(); ++p) {
    // `lost` holds packet indexes. A lost packet isn't inserted, but its two blocks are still
    // pulled below, so the buffer has to fill that time from something else.
    if (std::find(lost.begin(), lost.end(), p) == lost.end()) {
      buffer.InsertPacket(packets[p].timestamp, packets[p].payload_type,
                          packets[p].payload);
    }
    // One 20 ms packet per two blocks.
    for (int b = 0; b < 2; ++b) {
      bool muted = false;
      buffer.GetAudio(out.data(), &muted);
      played.insert(played.end(), out.begin(), out.end());
    }
  }
  // Skip the start-up delay and the codec's warm-up.
  *rms = Rms(played.data() + played.size() / 4, played.size() / 2);
  return buffer.stats();
}

TEST(AudioJitterBufferTest, PlaysLosesAndConceals) {
  struct Case {
    const char* name;
    SdpAudioFormat::Parameters parameters;
    bool red;
    std::vector<size_t> lost;
    bool expect_concealment;
    bool expect_recovery;
  };
  // Packets 10 and 11 lost without protection have to be concealed. In the last two rows packet 11
  // carries a copy of packet 10, as in-band FEC or as a RED block, so recovery is expected with no
  // concealed samples at all.
  const Case cases[] = {
      {"clean", {}, false, {}, false, false},
      {"loss concealed", {}, false, {10, 11}, true, false},
      {"in-band FEC", {{"useinbandfec", "1"}}, false, {10}, false, true},
      {"RED block stands in", {}, true, {10}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SdpAudioFormat format = OpusFormat(c.parameters);
    std::unique_ptr<AudioEncoder> encoder =
        CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(kOpusPt, format);
    ASSERT_TRUE(encoder);
    // The wrapper takes over the speech encoder and then its place in `encoder`, so the code below
    // handles both kinds alike.
    if (c.red) {
      AudioEncoderCopyRed::Config red;
      red.payload_type = kRedPt;
      red.speech_encoder = std::move(encoder);
      encoder = std::make_unique<AudioEncoderCopyRed>(std::move(red));
    }
    // FEC needs the encoder to expect loss.
    encoder->OnReceivedUplinkPacketLossFraction(0.2f);
    const std::vector<EncodedPacket> packets = EncodeSine(encoder.get(), 80);
    ASSERT_EQ(40u, packets.size());
    double rms = 0;
    const AudioJitterBuffer::Stats stats =
        PlayThrough(packets, c.lost, format, c.red ? kRedPt : -1, &rms);
    EXPECT_GT(rms, 2000) << "audio must not be silent";
    // Compares both ways: a clean or recovered stream fails if even one sample is concealed.
    EXPECT_EQ(c.expect_concealment, stats.concealed_samples > 0);
    // The two counters are added because FEC and RED each raise their own, and a case uses just
    // one of them.
    if (c.expect_recovery) {
      EXPECT_GE(stats.fec_blocks_used + stats.redundant_blocks_used, 1);
    }
    EXPECT_GT(stats.total_samples_received, 0);
    EXPECT_EQ(stats.total_samples_received, stats.jitter_buffer_emitted_count);
    EXPECT_GT(stats.jitter_buffer_delay_seconds, 0);
  }
}

TEST(AudioJitterBufferTest, GarbageIsCountedAndBuffersStayBounded) {
  AudioJitterBuffer::Config config;
  config.payload_type = kOpusPt;
  config.red_payload_type = kRedPt;
  // Far below the 500 packets inserted later, so the limit is certain to be reached.
  config.max_packets = 50;
  AudioJitterBuffer buffer(
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(OpusFormat({})),
      config);
  // A set top bit announces a four-byte header with another one after it. The third payload
  // decodes to an offset of 1 and a length of 255 with no data behind it, and the last one
  // announces a second header but has only one byte of it.
  const std::vector<std::vector<uint8_t>> red_garbage = {
      {},
      {0x80 | kOpusPt},                    // Header cut short.
      {0x80 | kOpusPt, 0x00, 0x04, 0xff},  // Length beyond the payload.
      {0x80 | kOpusPt, 0x80 | kOpusPt, 0x80 | kOpusPt, 0x80 | kOpusPt,
       0x80 | kOpusPt},
  };
  for (const std::vector<uint8_t>& payload : red_garbage)
    EXPECT_FALSE(buffer.InsertPacket(1000, kRedPt, payload));
  const std::vector<uint8_t> wrong_type = {1, 2, 3};
  // Payload type 96 is neither of the two configured ones, so the packet is refused whatever it
  // contains.
  EXPECT_FALSE(buffer.InsertPacket(1000, 96, wrong_type));
  // Undecodable Opus is accepted into the buffer but never crashes playout.
  for (int i = 0; i < 500; ++i) {
    const std::vector<uint8_t> noise = {static_cast<uint8_t>(i), 0xff, 0x13,
                                        static_cast<uint8_t>(i * 7)};
    // Nothing is pulled while these go in, so they pile up against the packet limit.
    buffer.InsertPacket(960 * i, kOpusPt, noise);
  }
  std::vector<int16_t> out(480);
  // 300 blocks are 3 s, well over the 1 s that 50 packets of 20 ms can hold, so this drains
  // whatever is left.
  for (int i = 0; i < 300; ++i) {
    bool muted = false;
    buffer.GetAudio(out.data(), &muted);
  }
  const AudioJitterBuffer::Stats stats = buffer.stats();
  // The 5 are the four malformed RED payloads and the unknown type. The 450 are the noise packets
  // beyond the limit, 500 - 50.
  EXPECT_GE(stats.packets_discarded, 5 + 450);
  EXPECT_LE(stats.current_delay_ms, config.max_delay_ms + 20);
  EXPECT_LE(stats.packets_buffered, config.max_packets);
  // Afterwards the stream has nothing left: silence, flagged as such.
  bool muted = false;
  for (int i = 0; i < 50; ++i)
    buffer.GetAudio(out.data(), &muted);
  // `muted` keeps the value from the last of the 50 calls, so the start of the silence may fall
  // anywhere before it.
  EXPECT_TRUE(muted);
}

TEST(AudioJitterBufferTest, StalledStreamConcealsThenFallsSilent) {
  std::unique_ptr<AudioEncoder> encoder =
      CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(kOpusPt,
                                                           OpusFormat({}));
  // 20 blocks make 10 packets, or 200 ms. They are all inserted before the first pull, and nothing
  // follows them.
  const std::vector<EncodedPacket> packets = EncodeSine(encoder.get(), 20);
  AudioJitterBuffer::Config config;
  config.payload_type = kOpusPt;
  AudioJitterBuffer buffer(
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(OpusFormat({})),
      config);
  for (const EncodedPacket& packet : packets)
    buffer.InsertPacket(packet.timestamp, packet.payload_type, packet.payload);
  std::vector<int16_t> out(480);
  int muted_blocks = 0;
  for (int i = 0; i < 200; ++i) {
    bool muted = false;
    buffer.GetAudio(out.data(), &muted);
    // Of the 200 blocks, 20 are audio and about 20 may be concealment. That leaves some 160 muted,
    // and the limit of 150 allows for start-up.
    muted_blocks += muted ? 1 : 0;
  }
  // 20 blocks of audio, at most 200 ms concealed, then silence.
  EXPECT_GT(muted_blocks, 150);
  // 48000 * 210 / 1000 is 10080 samples, or 21 blocks: the 200 ms limit and one block to spare.
  EXPECT_LE(buffer.stats().concealed_samples, 48000 * 210 / 1000);
  EXPECT_EQ(0, buffer.stats().current_delay_ms);
}

// A sender whose timestamps leave the 20 ms grid at packet `event`: every
// packet from there on is stamped `shift` samples off, and `skipped` packets
// before it are never sent (a DTX gap). One packet goes out every 20 ms.
struct IrregularSender {
  const char* name;
  // An index into the encoded packets, not a timestamp. With 20 ms packets, 25 is half a second
  // into the stream.
  size_t event;
  // In samples at 48 kHz, so 9600 is 200 ms. Signed, because a sender can also jump back.
  int64_t shift;
  size_t skipped;
  // Only the first packet is off the grid by `shift`.
  bool first_only;
  bool expect_concealment;
  int64_t expect_jumps;
};

TEST(AudioJitterBufferTest, FollowsIrregularTimestamps) {
  // A jump moves the timestamps while packets keep arriving every 20 ms, and it must be counted
  // once. A DTX gap has a matching pause in arrival, so it must not count as a jump even though
  // the stream resumes off the grid.
  const IrregularSender cases[] = {
      // +648, then +960 a packet: the first two overlap.
      {"first packet overlapping the second", 0, 312, 0, true, false, 0},
      {"first packet leaving a gap", 0, -312, 0, true, true, 0},
      {"jump ahead by three seconds", 25, 3 * 48000, 0, false, false, 1},
      {"jump ahead by a fifth of a second", 25, 9600, 0, false, false, 1},
      {"jump back by two seconds", 25, -2 * 48000, 0, false, true, 1},
      {"jump back by a fifth of a second", 25, -9600, 0, false, true, 1},
      {"DTX gap off the frame grid", 25, 200, 12, false, true, 0},
      {"short DTX gap off the frame grid", 25, 333, 3, false, true, 0},
      {"timestamps wrap", 25, int64_t{1} << 32, 0, false, false, 0},
  };
  std::unique_ptr<AudioEncoder> encoder =
      CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(kOpusPt,
                                                           OpusFormat({}));
  // Encoded once and shared by all cases, which only restamp or leave out packets and don't change
  // the payloads.
  const std::vector<EncodedPacket> packets = EncodeSine(encoder.get(), 200);
  ASSERT_EQ(100u, packets.size());
  for (const IrregularSender& c : cases) {
    SCOPED_TRACE(c.name);
    AudioJitterBuffer::Config config;
    config.payload_type = kOpusPt;
    AudioJitterBuffer buffer(
        CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(OpusFormat({})),
        config);
    std::vector<int16_t> out(480);
    // Per block after the event: audio decoded from a packet.
    std::vector<bool> decoded_after_event;
    int64_t concealed_before_event = 0;
    for (size_t p = 0; p < packets.size(); ++p) {
      const bool shifted = c.first_only ? p == 0 : p >= c.event;
      // From the event on everything is sent. Before it the last `skipped` packets are held back:
      // with event 25 and skipped 12, packets 0 to 12 go out and 13 to 24 don't.
      const bool sent = p >= c.event || p + c.skipped < c.event;
      // Taken as the gap begins, or at the event itself when nothing is skipped, so concealment
      // during start-up isn't blamed on the event.
      if (p + c.skipped == c.event)
        concealed_before_event = buffer.stats().concealed_samples;
      if (sent) {
        // The sum is made in 64 bits and then cut to the 32 bits of an RTP timestamp, so it wraps
        // as on the wire: packet 0 shifted by -312 is stamped 4294966984.
        const uint32_t timestamp = static_cast<uint32_t>(
            packets[p].timestamp + (shifted ? c.shift : 0));
        buffer.InsertPacket(timestamp, kOpusPt, packets[p].payload);
      }
      // Pulled for unsent packets too, since playout time runs on during a gap.
      for (int b = 0; b < 2; ++b) {
        const int64_t concealed = buffer.stats().concealed_samples;
        bool muted = false;
        buffer.GetAudio(out.data(), &muted);
        if (p >= c.event) {
          // A block counts as decoded when it isn't muted and the concealment counter stood still
          // during the call.
          decoded_after_event.push_back(
              !muted && buffer.stats().concealed_samples == concealed);
        }
      }
    }
    // From 100 ms after the event on, every block is decoded audio.
    ASSERT_GT(decoded_after_event.size(), 10u);
    // Entry 10 is 100 ms after the event, at 10 ms a block. Trouble before that is allowed, but a
    // single bad block later fails the case.
    EXPECT_EQ(decoded_after_event.end(),
              std::find(decoded_after_event.begin() + 10,
                        decoded_after_event.end(), false));

    const AudioJitterBuffer::Stats stats = buffer.stats();
    const int64_t concealed = stats.concealed_samples - concealed_before_event;
    EXPECT_EQ(c.expect_concealment, concealed > 0) << concealed;
    // Unlike the line above, this counts from the start of the stream, so the cases that expect no
    // concealment must also start up without any.
    EXPECT_EQ(c.expect_concealment, stats.concealment_events > 0);
    // Allows the length of the gap plus 100 ms. With 12 packets skipped that is 11520 + 4800 =
    // 16320 samples, and with none 4800.
    EXPECT_LE(concealed, static_cast<int64_t>(c.skipped) * 960 + 48000 / 10);
    EXPECT_EQ(c.expect_jumps, stats.timestamp_jumps);
    EXPECT_LE(stats.current_delay_ms, 100);
  }
}

TEST(AudioEncoderCopyRedTest, PayloadLayout) {
  // A speech encoder that emits fixed-size frames, one per block.
  class FixedEncoder : public AudioEncoder {
   public:
    explicit FixedEncoder(std::vector<size_t> sizes) : sizes_(sizes) {}
    int SampleRateHz() const override { return 48000; }
    size_t NumChannels() const override { return 1; }
    // One 10 ms block fills a packet, so every Encode call on the wrapper gives a payload to look
    // at.
    size_t Num10MsFramesInNextPacket() const override { return 1; }
    size_t Max10MsFramesInAPacket() const override { return 1; }
    int GetTargetBitrate() const override { return 32000; }
    void Reset() override { ++resets; }
    int resets = 0;

   protected:
    EncodedInfo EncodeImpl(uint32_t rtp_timestamp,
                           rtc::ArrayView<const int16_t> audio,
                           rtc::Buffer* encoded) override {
      EncodedInfo info;
      // The sizes are used in turn and start over at the end. `next_` is already raised when the
      // bytes are filled in, so the first frame starts at 0x10 and the second at 0x20, which tells
      // them apart.
      const size_t size = sizes_[next_++ % sizes_.size()];
      for (size_t i = 0; i < size; ++i)
        encoded->AppendData(static_cast<uint8_t>(next_ * 16 + (i & 0xF)));
      info.encoded_bytes = size;
      info.encoded_timestamp = rtp_timestamp;
      info.payload_type = kOpusPt;
      return info;
    }

   private:
    std::vector<size_t> sizes_;
    size_t next_ = 0;
  };

  struct Case {
    std::vector<size_t> sizes;
    uint32_t timestamp_step;
    size_t second_size;
    bool second_redundant;
  };
  // With redundancy the second payload is 4 + 20 bytes for the old frame and 1 + 20 for the new
  // one, 45 in all. Without it only the one-byte header is added: 601 and 21. An offset of 20000
  // can't be written, as 14 bits end at 16383.
  const Case cases[] = {
      {{20, 20}, 960, 45, true},
      {{500, 600}, 960, 601, false},
      {{20, 20}, 20000, 21, false},  // Offset beyond 14 bits.
  };
  const std::vector<int16_t> block(480);
  for (const Case& c : cases) {
    AudioEncoderCopyRed::Config config;
    config.payload_type = kRedPt;
    // The wrapper owns the encoder. The plain pointer is kept to read `resets` later and is valid
    // only while `red` lives.
    auto* speech = new FixedEncoder(c.sizes);
    config.speech_encoder.reset(speech);
    AudioEncoderCopyRed red(std::move(config));
    rtc::Buffer first;
    AudioEncoder::EncodedInfo info = red.Encode(1000, block, &first);
    EXPECT_EQ(c.sizes[0] + 1, first.size());
    EXPECT_EQ(kOpusPt, first.data()[0]);
    EXPECT_EQ(kRedPt, info.payload_type);
    // The list includes the primary frame, so 1 means no redundancy and 2 means one extra block.
    EXPECT_EQ(1u, info.redundant.size());

    rtc::Buffer second;
    info = red.Encode(1000 + c.timestamp_step, block, &second);
    // Stops the case on a wrong size, because the header bytes are read by index below.
    ASSERT_EQ(c.second_size, second.size());
    EXPECT_EQ(c.second_redundant ? 2u : 1u, info.redundant.size());
    if (c.second_redundant) {
      EXPECT_EQ(0x80 | kOpusPt, second.data()[0]);
      // The offset spans 14 bits and the length 10, sharing the third byte. For 960 and 20 the
      // bytes are 15, 0 and 20: 15 << 6 gives 960, and the length is 20.
      const uint32_t offset = (second.data()[1] << 6) | (second.data()[2] >> 2);
      const size_t length = ((second.data()[2] & 0x03) << 8) | second.data()[3];
      EXPECT_EQ(c.timestamp_step, offset);
      EXPECT_EQ(c.sizes[0], length);
      // The last header is a single byte with the top bit clear, and the new frame follows it.
      EXPECT_EQ(kOpusPt, second.data()[4]);
    }
    // Reset drops the held frame: the next payload has no redundancy.
    red.Reset();
    EXPECT_EQ(1, speech->resets);
    rtc::Buffer third;
    // The third call is back at the first size, since the sizes repeat after two and Reset doesn't
    // rewind them.
    red.Encode(1000 + 2 * c.timestamp_step, block, &third);
    EXPECT_EQ(c.sizes[0] + 1, third.size());
  }
}

// Counts the blocks delivered and keeps the format of the latest one. The samples are ignored.
class RecordingSink : public AudioTrackSinkInterface {
 public:
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {
    ++calls;
    channels = number_of_channels;
    frames = number_of_frames;
  }
  int calls = 0;
  size_t channels = 0;
  size_t frames = 0;
};

// A stream of SSRC `ssrc` whose buffer holds 40 packets of a sine.
std::unique_ptr<AudioReceivePlayout> SinePlayout(uint32_t ssrc) {
  std::unique_ptr<AudioEncoder> encoder =
      CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(kOpusPt,
                                                           OpusFormat({}));
  AudioJitterBuffer::Config config;
  config.payload_type = kOpusPt;
  auto playout = std::make_unique<AudioReceivePlayout>(
      ssrc,
      CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(OpusFormat({})),
      config);
  // EncodeSine counts 10 ms blocks, so this is 400 ms of audio, more than the 30 blocks (300 ms)
  // each mixer test plays.
  for (const EncodedPacket& packet : EncodeSine(encoder.get(), 40))
    playout->InsertPacket(packet.timestamp, packet.payload_type,
                          packet.payload);
  return playout;
}

TEST(AudioMixerTest, MixesStreamsWithGainAndSinks) {
  rtc::scoped_refptr<AudioMixerImpl> mixer = AudioMixerImpl::Create();
  std::unique_ptr<AudioReceivePlayout> a_stream = SinePlayout(1);
  std::unique_ptr<AudioReceivePlayout> b_stream = SinePlayout(2);
  AudioReceivePlayout& a = *a_stream;
  AudioReceivePlayout& b = *b_stream;
  RecordingSink sink;
  a.SetSink(&sink);
  EXPECT_TRUE(mixer->AddSource(&a));
  // The same source can't be added twice, otherwise its blocks would be pulled twice for each mix.
  EXPECT_FALSE(mixer->AddSource(&a));
  mixer->AddSource(&b);

  // One 10 ms block of 480 frames in stereo. The streams are mono, so the mixer has to spread them
  // over two channels.
  std::vector<int16_t> out(960);
  // Summed levels for three phases: both streams heard, only `a`, and neither. `b` is muted by its
  // gain and `a` by being stopped, so both ways are covered.
  double both = 0, one = 0, none = 0;
  for (int block = 0; block < 30; ++block) {
    if (block == 10)
      b.SetGain(0.0);
    if (block == 20)
      a.SetPlaying(false);
    mixer->Mix(48000, 2, out.data());
    const double level = Rms(out.data(), out.size());
    // The first five blocks are left out for start-up, and two after each change. The second
    // window has eight blocks against five in the first, hence the factor 5 / 8 to make the sums
    // comparable.
    if (block >= 5 && block < 10)
      both += level;
    else if (block >= 12 && block < 20)
      one += level / 8 * 5;
    else if (block >= 22)
      none += level;
  }
  // Both streams play the same sine in step, so together they should be about twice as loud as
  // one. The factor 1.5 leaves some margin.
  EXPECT_GT(both, one * 1.5);
  EXPECT_GT(one, 1000);
  EXPECT_EQ(0, none);
  // The sink keeps getting the stream's blocks, muted in the mix or not.
  EXPECT_EQ(30, sink.calls);
  // The sink sees the stream's own format, one channel, and not the stereo of the mix.
  EXPECT_EQ(1u, sink.channels);
  EXPECT_EQ(480u, sink.frames);
  EXPECT_GT(a.audio_level(), 1000);
  // The mixer was given plain pointers and is destroyed after the streams, so they are taken out
  // while they still exist.
  mixer->RemoveSource(&a);
  mixer->RemoveSource(&b);
}

// A stream whose gain comes from its track's volume follows each change of
// it from the next block on, and NaN or a negative volume is silence.
TEST(AudioMixerTest, AGainSourceIsReadForEveryBlock) {
  rtc::scoped_refptr<AudioMixerImpl> mixer = AudioMixerImpl::Create();
  std::unique_ptr<AudioReceivePlayout> stream = SinePlayout(1);
  AudioReceivePlayout& playout = *stream;
  // The lambda holds a reference to this variable, so assigning to it in the loop is enough to
  // change the gain.
  double volume = 1.0;
  playout.SetGainSource([&volume] { return volume; });
  playout.SetGain(0.0);  // the source wins
  mixer->AddSource(&playout);
  std::vector<int16_t> out(960);
  double loud = 0;
  for (int block = 0; block < 30; ++block) {
    if (block == 10)
      volume = 0.0;
    if (block == 20)
      volume = std::nan("");
    mixer->Mix(48000, 2, out.data());
    const double level = Rms(out.data(), out.size());
    if (block >= 5 && block < 10) {
      loud += level;
    } else if (block >= 10) {
      // Checked from the very block of the change, with no settling time, and against exactly 0,
      // so a fade-out or a late read of the source would fail.
      EXPECT_EQ(0, level) << block;
    }
  }
  // A sum over five blocks, so the limit means an average level above 200. It shows that the gain
  // of 0 set earlier didn't apply.
  EXPECT_GT(loud, 1000);
  mixer->RemoveSource(&playout);
}

}  // namespace
}  // namespace webrtc
