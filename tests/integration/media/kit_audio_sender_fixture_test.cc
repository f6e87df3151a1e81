#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/stats/rtcstats_objects.h"
#include "call/rtp_packet_sink_interface.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/buffer.h"
#include "rtc_base/event.h"
#include "tests/integration/media/media_test_helpers.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

// A kit peer against a fixture that writes the RTP itself, as another
// stack's sender does: audio whose timestamps leave the frame grid, and
// NACKs for audio that the kit never offered.
namespace webrtc {
namespace test {
namespace {

constexpr int kOpusPt = 111;
constexpr int kPacketMs = 20;
constexpr int kSamplesPerPacket = 960;
constexpr int kLoud = 2000;

using Clock = std::chrono::steady_clock;

// The loudness of every 10 ms block played out, and when it was.
class BlockRecorder : public AudioTrackSinkInterface {
 public:
  struct Block {
    Clock::time_point time;
    int peak;
  };

  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {
    const int16_t* samples = static_cast<const int16_t*>(audio_data);
    int peak = 0;
    for (size_t i = 0; i < number_of_frames * number_of_channels; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back({Clock::now(), peak});
  }
  std::vector<Block> blocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
  }
  // Waits until a block played at or after `time` has been heard.
  bool WaitPast(Clock::time_point time) {
    rtc::Event tick(false, false);
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!blocks_.empty() && blocks_.back().time >= time)
          return true;
      }
      tick.Wait(10);
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<Block> blocks_;
};

class SequenceRecorder : public RtpPacketSinkInterface {
 public:
  void OnRtpPacket(const RtpPacketReceived& packet) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sequence_numbers_.push_back(packet.SequenceNumber());
  }
  std::vector<uint16_t> sequence_numbers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sequence_numbers_;
  }
  bool WaitForPackets(size_t count) {
    rtc::Event tick(false, false);
    for (int i = 0; i < 500 && sequence_numbers().size() < count; ++i)
      tick.Wait(10);
    return sequence_numbers().size() >= count;
  }

 private:
  std::mutex mutex_;
  std::vector<uint16_t> sequence_numbers_;
};

// 20 ms Opus payloads, a tone or silence each.
std::vector<std::vector<uint8_t>> EncodeOpus(const std::vector<bool>& loud) {
  std::unique_ptr<AudioEncoder> encoder =
      CreateBuiltinAudioEncoderFactory()->MakeAudioEncoder(
          kOpusPt, SdpAudioFormat("opus", 48000, 2));
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<int16_t> block(480);
  int block_index = 0;
  while (payloads.size() < loud.size()) {
    const bool tone = loud[payloads.size()];
    for (size_t i = 0; i < block.size(); ++i) {
      const double t = (block_index * 480 + i) / 48000.0;
      block[i] =
          tone ? static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t)) : 0;
    }
    rtc::Buffer encoded;
    const AudioEncoder::EncodedInfo info =
        encoder->Encode(480u * block_index++, block, &encoded);
    if (info.encoded_bytes > 0)
      payloads.emplace_back(encoded.data(), encoded.data() + encoded.size());
  }
  return payloads;
}

// A stretch of the fixture's stream: `packets` of a tone (or silence) from
// its own clock, every timestamp from here on `shift` samples off the grid
// (only the first one when `first_only`), after `skipped` packets that were
// never sent (DTX).
struct Segment {
  const char* name;
  int packets;
  bool loud;
  int64_t shift;
  int skipped;
  bool first_only;
};

const RTCMediaStreamTrackStats* ReceiverTrack(
    const rtc::scoped_refptr<const RTCStatsReport>& report) {
  for (const RTCStats& stats : *report) {
    if (std::string(stats.type()) != "track")
      continue;
    const auto& track = stats.cast_to<RTCMediaStreamTrackStats>();
    if (track.remote_source.ValueOrDefault(false) &&
        track.kind.ValueOrDefault("") == "audio") {
      return &track;
    }
  }
  return nullptr;
}

// Each irregularity is followed by a tone after silence, so that decoded
// audio (not concealment, which fades a tone out) marks the resumption.
TEST(KitAudioSenderFixtureTest, AudioResumesAfterIrregularTimestamps) {
  const Segment segments[] = {
      {"first packet 312 samples off the grid", 25, true, 312, 0, true},
      {"silence", 10, false, 0, 0, false},
      {"jump ahead by three seconds", 25, true, 3 * 48000, 0, false},
      {"silence", 10, false, 0, 0, false},
      {"jump back by two seconds", 25, true, -2 * 48000, 0, false},
      {"silence", 10, false, 0, 0, false},
      {"DTX gap off the frame grid", 25, true, 200, 15, false},
  };
  std::vector<bool> loud;
  for (const Segment& segment : segments)
    loud.insert(loud.end(), segment.packets, segment.loud);
  const std::vector<std::vector<uint8_t>> payloads = EncodeOpus(loud);

  BlockRecorder heard;  // outlives the peers, whose threads call it
  TestPeer fixture(CreatePeerConnectionFactory(nullptr, nullptr, nullptr));
  TestPeer kit(MediaFactory(""));
  fixture.AddLocalTracks("fixture-audio", "fixture-video");
  ASSERT_TRUE(Negotiate(&fixture, &kit));
  ASSERT_TRUE(fixture.WaitConnected());
  ASSERT_TRUE(kit.WaitConnected());
  for (const auto& receiver : kit.pc()->GetReceivers()) {
    if (receiver->media_type() == cricket::MEDIA_TYPE_AUDIO)
      static_cast<AudioTrackInterface*>(receiver->track().get())
          ->AddSink(&heard);
  }

  const uint32_t ssrc = FindSender(fixture.pc(), "fixture-audio")->ssrc();
  ASSERT_NE(0u, ssrc);
  // When each tone's first packet left the fixture.
  std::vector<Clock::time_point> tone_sent;
  const Clock::time_point start = Clock::now();
  int64_t slot = 0;
  int64_t offset = 0;
  size_t payload = 0;
  uint16_t sequence_number = 1000;
  for (const Segment& segment : segments) {
    slot += segment.skipped;
    offset += segment.first_only ? 0 : segment.shift;
    for (int p = 0; p < segment.packets; ++p, ++slot, ++payload) {
      std::this_thread::sleep_until(
          start + std::chrono::milliseconds(slot * kPacketMs));
      const int64_t first_only =
          segment.first_only && p == 0 ? segment.shift : 0;
      RtpPacketToSend packet(nullptr);
      packet.SetPayloadType(kOpusPt);
      packet.SetSsrc(ssrc);
      packet.SetSequenceNumber(sequence_number++);
      packet.SetTimestamp(static_cast<uint32_t>(
          123456 + slot * kSamplesPerPacket + offset + first_only));
      const std::vector<uint8_t>& opus = payloads[payload];
      std::copy(opus.begin(), opus.end(), packet.AllocatePayload(opus.size()));
      if (p == 0 && segment.loud)
        tone_sent.push_back(Clock::now());
      fixture.impl()->SendRtpPacket(
          rtc::ArrayView<const uint8_t>(packet.data(), packet.size()));
    }
  }
  ASSERT_TRUE(
      heard.WaitPast(tone_sent.back() + std::chrono::milliseconds(400)));

  const std::vector<BlockRecorder::Block> blocks = heard.blocks();
  size_t tone = 0;
  for (const Segment& segment : segments) {
    if (!segment.loud)
      continue;
    SCOPED_TRACE(segment.name);
    const Clock::time_point sent = tone_sent[tone++];
    const auto after = std::find_if(
        blocks.begin(), blocks.end(),
        [&](const BlockRecorder::Block& block) { return block.time >= sent; });
    // Up to it the silence before (or, for the first, nothing yet).
    if (tone > 1) {
      ASSERT_GE(after - blocks.begin(), 3);
      for (auto block = after - 3; block != after; ++block)
        EXPECT_LT(block->peak, kLoud / 4);
    }
    // The tone is heard soon after it was sent: the buffer's delay, not a
    // stream that never lines up again.
    const auto heard_tone = std::find_if(
        after, blocks.end(),
        [](const BlockRecorder::Block& b) { return b.peak > kLoud; });
    ASSERT_NE(blocks.end(), heard_tone);
    EXPECT_LE(heard_tone->time - sent, std::chrono::milliseconds(300));
  }

  rtc::scoped_refptr<const RTCStatsReport> report = GetStats(kit.pc());
  ASSERT_TRUE(report);
  const RTCMediaStreamTrackStats* track = ReceiverTrack(report);
  ASSERT_NE(nullptr, track);
  const uint64_t total = track->total_samples_received.ValueOrDefault(0);
  const uint64_t concealed = track->concealed_samples.ValueOrDefault(0);
  EXPECT_GT(total, 48000u);
  // The DTX gap is concealed (and the wait for the jump back, unless its
  // packets lined up with the end of those before); the rest was decoded.
  EXPECT_GT(concealed, 0u);
  EXPECT_GE(track->concealment_events.ValueOrDefault(0), 1u);
  EXPECT_LT(concealed, total / 4);
}

// Opus goes without NACK feedback; a peer that sends NACKs for it anyway
// gets them counted and nothing resent, and the audio goes on.
TEST(KitAudioSenderFixtureTest, AudioNacksFromAPeerAreIgnored) {
  const std::string tone = WriteToneFile("kit_fixture_tone.pcm");
  SequenceRecorder received;  // outlives the peers
  TestPeer fixture(CreatePeerConnectionFactory(nullptr, nullptr, nullptr));
  TestPeer kit(MediaFactory(tone));
  kit.AddLocalTracks("kit-audio", "kit-video");
  ASSERT_TRUE(Negotiate(&fixture, &kit));
  ASSERT_TRUE(kit.WaitConnected());
  const uint32_t ssrc = FindSender(kit.pc(), "kit-audio")->ssrc();
  ASSERT_TRUE(fixture.impl()->rtp_demuxer()->AddSink(ssrc, &received));
  ASSERT_TRUE(received.WaitForPackets(20));

  const std::vector<uint16_t> before = received.sequence_numbers();
  rtcp::Nack nack;
  nack.SetMediaSsrc(ssrc);
  nack.SetPacketIds({before[before.size() - 3], before[before.size() - 2]});
  ASSERT_TRUE(fixture.impl()->SendRtcpPacket(nack.Build()));

  uint32_t nack_count = 0;
  rtc::Event tick(false, false);
  for (int i = 0; i < 200 && nack_count == 0; ++i) {
    rtc::scoped_refptr<const RTCStatsReport> report = GetStats(kit.pc());
    ASSERT_TRUE(report);
    const RTCStats* outbound =
        report->Get("RTCOutboundRTPAudioStream_" + std::to_string(ssrc));
    ASSERT_NE(nullptr, outbound);
    nack_count = outbound->cast_to<RTCOutboundRTPStreamStats>()
                     .nack_count.ValueOrDefault(0);
    tick.Wait(10);
  }
  EXPECT_EQ(1u, nack_count);
  ASSERT_TRUE(received.WaitForPackets(before.size() + 25));
  fixture.impl()->rtp_demuxer()->RemoveSink(&received);
  const std::vector<uint16_t> after = received.sequence_numbers();
  EXPECT_EQ(after.size(), std::set<uint16_t>(after.begin(), after.end()).size())
      << "a packet was sent twice";
  std::remove(tone.c_str());
}

}  // namespace
}  // namespace test
}  // namespace webrtc
