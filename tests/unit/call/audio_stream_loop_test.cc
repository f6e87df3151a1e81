/*
 * Sends a tone from a send stream through a pacer and an in-memory wire into a receive stream,
 * then plays it out and checks that it is still audible. The wire parses each packet and hands it
 * straight to the receiver, so receiving runs on whichever thread the pacer sends from. The
 * parameters add RED or a decryptor to the same path. A second test skips the sender and gives the
 * receiver hand-made bad packets, each of which must be counted once and leave playout silent.
 */
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "call/audio_receive_stream.h"
#include "call/audio_send_stream.h"
#include "gtest/gtest.h"
#include "modules/pacing/paced_sender.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/event.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 4444;
constexpr int kOpusPayloadType = 111;
constexpr int kRedPayloadType = 63;

// Joins sender and receiver without a network. Bytes that do not parse as RTP make the send fail
// and are not counted; with no sink set, a packet is counted but goes nowhere.
class Wire : public Transport {
 public:
  bool SendRtp(const uint8_t* data,
               size_t length,
               const PacketOptions& options) override {
    RtpPacketReceived packet;
    if (!packet.Parse(data, length))
      return false;
    // Loaded once into a local, so the pointer that is tested is the pointer that is used.
    if (RtpPacketSinkInterface* sink = sink_.load())
      sink->OnRtpPacket(packet);
    // Counted after delivery, so when the event fires the receiver has already had 25 packets.
    // Testing for equality sets the event once.
    if (++packets_ == 25)
      delivered_.Set();
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
  std::atomic<RtpPacketSinkInterface*> sink_{nullptr};
  std::atomic<int> packets_{0};
  rtc::Event delivered_;
};

// Keeps the largest absolute sample over all blocks and channels, so silence at the start does not
// matter.
class EnergySink : public AudioTrackSinkInterface {
 public:
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {
    const int16_t* samples = static_cast<const int16_t*>(audio_data);
    for (size_t i = 0; i < number_of_frames * number_of_channels; ++i)
      peak_ = std::max<int>(peak_, std::abs(samples[i]));
    ++blocks_;
  }
  std::atomic<int> peak_{0};
  std::atomic<int> blocks_{0};
};

// Fails every frame and reports zero bytes written, so the receiver has nothing to decode.
class RefusingDecryptor : public FrameDecryptorInterface {
 public:
  Result Decrypt(cricket::MediaType,
                 const std::vector<uint32_t>&,
                 rtc::ArrayView<const uint8_t>,
                 rtc::ArrayView<const uint8_t>,
                 rtc::ArrayView<uint8_t>) override {
    return Result(Status::kFailedToDecrypt, 0);
  }
  size_t GetMaxPlaintextByteSize(cricket::MediaType, size_t size) override {
    return size;
  }
};

// Makes 10 ms of a mono 440 Hz tone. The block number sets the phase: at 48000 Hz block 3 starts
// at sample 1440, right where block 2 ended.
std::vector<int16_t> SineBlock(int block, int rate_hz) {
  std::vector<int16_t> samples(static_cast<size_t>(rate_hz / 100));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t =
        (block * samples.size() + i) / static_cast<double>(rate_hz);
    samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
  }
  return samples;
}

// Pulls what playout would, 10 ms at a time, and returns the peak.
int PlayOut(AudioReceiveStream* stream, int blocks) {
  int peak = 0;
  // Sized for the largest block the mixer allows, since the channel count is known only after the
  // call.
  std::vector<int16_t> out(AudioMixer::kMaxSamplesPerBlock);
  for (int i = 0; i < blocks; ++i) {
    size_t channels = 0;
    stream->mixer_source()->GetAudioFrameWithInfo(48000, &channels, out.data());
    // 480 is 10 ms at the 48000 Hz asked for above. If the source reports no channels, nothing is
    // read and the peak stays as it was.
    for (size_t s = 0; s < 480 * channels; ++s)
      peak = std::max<int>(peak, std::abs(out[s]));
  }
  return peak;
}

// Hands every frame through unchanged and counts the calls.
class CountingDecryptor : public FrameDecryptorInterface {
 public:
  Result Decrypt(cricket::MediaType media_type,
                 const std::vector<uint32_t>&,
                 rtc::ArrayView<const uint8_t>,
                 rtc::ArrayView<const uint8_t> encrypted,
                 rtc::ArrayView<uint8_t> frame) override {
    if (media_type == cricket::MEDIA_TYPE_AUDIO)
      ++calls_;
    // The output must be at least as long as the input, which holds because
    // GetMaxPlaintextByteSize returns the input size.
    std::copy(encrypted.begin(), encrypted.end(), frame.begin());
    return Result(Status::kOk, encrypted.size());
  }
  size_t GetMaxPlaintextByteSize(cricket::MediaType, size_t size) override {
    return size;
  }
  std::atomic<int> calls_{0};
};

struct AudioCase {
  const char* name;
  bool red;
  bool decryptor;
};

class AudioStreamLoopTest : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioStreamLoopTest, ToneArrivesAtTheSinkAndTheMix) {
  Wire wire;
  EnergySink sink;
  // The test keeps its own reference, so the call count can still be read at the end.
  rtc::scoped_refptr<rtc::RefCountedObject<CountingDecryptor>> decryptor(
      new rtc::RefCountedObject<CountingDecryptor>());
  AudioReceiveStream::Config receive_config;
  // Without this case the provider stays unset, and the count is expected to remain 0.
  if (GetParam().decryptor) {
    receive_config.decryptor =
        [decryptor]() -> rtc::scoped_refptr<FrameDecryptorInterface> {
      return decryptor;
    };
  }
  receive_config.remote_ssrc = kSsrc;
  receive_config.payload_type = kOpusPayloadType;
  // -1 stands for no RED payload type.
  receive_config.red_payload_type = GetParam().red ? kRedPayloadType : -1;
  receive_config.decoder_factory = CreateBuiltinAudioDecoderFactory();
  receive_config.sink = &sink;
  std::unique_ptr<AudioReceiveStream> receive_stream =
      AudioReceiveStream::Create(receive_config);
  ASSERT_TRUE(receive_stream);
  // Set before a sender exists, so the first packet already finds the receiver.
  wire.sink_ = receive_stream.get();

  auto pacer = std::make_unique<PacedSender>(&wire);
  AudioSendStream::Config send_config;
  send_config.ssrc = kSsrc;
  send_config.encoder.encoder_factory = CreateBuiltinAudioEncoderFactory();
  send_config.encoder.payload_type = kOpusPayloadType;
  if (GetParam().red)
    send_config.encoder.red_payload_type = kRedPayloadType;
  std::unique_ptr<AudioSendStream> send_stream =
      AudioSendStream::Create(send_config, pacer.get());
  ASSERT_TRUE(send_stream);
  // 60 blocks are 600 ms, about 30 packets of 20 ms, which is more than the 25 the wire waits for.
  for (int block = 0; block < 60; ++block) {
    const std::vector<int16_t> samples = SineBlock(block, 48000);
    send_stream->capture_sink()->OnProcessedCapture(samples.data(),
                                                    samples.size(), 1, 48000);
  }
  ASSERT_TRUE(wire.delivered_.Wait(5000));
  // Has to be read before the stream is destroyed below.
  const AudioSendStream::Stats sent = send_stream->GetStats();
  // The send stream goes first because it uses the pacer. With both gone nothing more reaches the
  // receiver, so its statistics stand still during the checks.
  send_stream.reset();
  pacer.reset();

  // 40 blocks take 400 ms out of the 500 ms or more that arrived. The tone was sent with a peak of
  // 8000, so 1000 leaves wide room for coding loss.
  EXPECT_GT(PlayOut(receive_stream.get(), 40), 1000);
  EXPECT_GT(sink.peak_, 1000);
  EXPECT_GT(sink.blocks_, 0);
  const AudioReceiveStream::Stats received = receive_stream->GetStats();
  // More than 25 is possible, as packets may arrive between the event and the end of the pacer.
  EXPECT_GE(received.jitter_buffer.packets_received, 25);
  EXPECT_EQ(received.packets_dropped, 0);
  if (GetParam().red)
    EXPECT_GT(sent.encoder.redundant_packets, 0);
  else
    EXPECT_EQ(sent.encoder.redundant_packets, 0);
  // Once per received frame, on the packet path.
  EXPECT_EQ(decryptor->calls_,
            GetParam().decryptor ? received.jitter_buffer.packets_received : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         AudioStreamLoopTest,
                         ::testing::Values(AudioCase{"Opus", false, false},
                                           AudioCase{"OpusInRed", true, false},
                                           AudioCase{"OpusThroughDecryptor",
                                                     false, true}),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                           // The name becomes part of the test's name, so GoogleTest requires it
                           // to be unique and made of letters, digits and underscores, without
                           // spaces.
                           return std::string(info.param.name);
                         });

struct BadAudio {
  const char* name;
  uint32_t ssrc;
  int payload_type;
  std::vector<uint8_t> payload;
  bool refuse_decryption;
};

// Garbage from the far end goes nowhere: counted, never a crash, and
// playout stays silent.
TEST(AudioReceiveStreamTest, DropsAndCountsBadPackets) {
  // Each entry is wrong in one respect and otherwise fits the stream: payload type 0 comes with
  // the right SSRC, for example, and SSRC 5555 with the right payload type.
  const std::vector<BadAudio> cases = {
      {"wrong payload type", kSsrc, 0, {1, 2, 3}, false},
      {"another SSRC", 5555, kOpusPayloadType, {1, 2, 3}, false},
      {"RED header running past the packet",
       kSsrc,
       kRedPayloadType,
       {0xEF, 0xFF, 0xFF, 0xFF},
       false},
      {"refused by the decryptor", kSsrc, kOpusPayloadType, {0x78, 1, 2}, true},
  };
  rtc::scoped_refptr<FrameDecryptorInterface> refusing(
      new rtc::RefCountedObject<RefusingDecryptor>());
  std::atomic<bool> refuse{false};
  AudioReceiveStream::Config config;
  config.remote_ssrc = kSsrc;
  config.payload_type = kOpusPayloadType;
  config.red_payload_type = kRedPayloadType;
  config.decoder_factory = CreateBuiltinAudioDecoderFactory();
  // The provider reads refuse when it is called, and refuse is still false when the stream is
  // created. The last case therefore needs the stream to ask again later. A null result means no
  // decryptor.
  config.decryptor = [&]() -> rtc::scoped_refptr<FrameDecryptorInterface> {
    return refuse ? refusing : nullptr;
  };
  std::unique_ptr<AudioReceiveStream> stream =
      AudioReceiveStream::Create(config);
  ASSERT_TRUE(stream);
  uint16_t seq = 1;
  for (const BadAudio& bad : cases) {
    SCOPED_TRACE(bad.name);
    refuse = bad.refuse_decryption;
    // One stream serves all cases and its counters add up, so each case compares against a
    // snapshot taken just before its packet.
    const AudioReceiveStream::Stats before = stream->GetStats();
    RtpPacketReceived packet;
    packet.SetSsrc(bad.ssrc);
    packet.SetPayloadType(static_cast<uint8_t>(bad.payload_type));
    packet.SetSequenceNumber(seq++);
    // seq has already been advanced here: the packet with number 1 gets 1920 and number 2 gets
    // 2880, steps of 20 ms at 48 kHz.
    packet.SetTimestamp(960u * seq);
    uint8_t* out = packet.AllocatePayload(bad.payload.size());
    std::copy(bad.payload.begin(), bad.payload.end(), out);
    stream->OnRtpPacket(packet);
    const AudioReceiveStream::Stats after = stream->GetStats();
    // The sum leaves open which counter records the packet, but it fails both when a packet goes
    // uncounted and when it is counted twice.
    EXPECT_EQ(after.packets_dropped + after.decrypt_failures +
                  after.jitter_buffer.packets_discarded,
              before.packets_dropped + before.decrypt_failures +
                  before.jitter_buffer.packets_discarded + 1);
  }
  // Exactly 0, so neither a decoded fragment nor generated noise may reach playout.
  EXPECT_EQ(PlayOut(stream.get(), 10), 0);
}

}  // namespace
}  // namespace webrtc
