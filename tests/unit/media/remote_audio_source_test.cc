/*
 * Checks volume handling in RemoteAudioSource, delivery of audio blocks from that source through
 * an AudioTrack to a sink, and the option defaults of LocalAudioSource. CountingSink and
 * VolumeObserver only record what they are called with. They live on the test's stack and are
 * registered by pointer.
 */
#include "media/base/remote_audio_source.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "media/base/audio_track.h"
#include "media/base/local_audio_source.h"

namespace webrtc {
namespace {

class CountingSink : public AudioTrackSinkInterface {
 public:
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {
    ++calls;
    last_rate = sample_rate;
    last_frames = number_of_frames;
  }
  int calls = 0;
  int last_rate = 0;
  size_t last_frames = 0;
};

class VolumeObserver : public AudioSourceInterface::AudioObserver {
 public:
  void OnSetVolume(double volume) override { last = volume; }
  // Starts outside the range of reported volumes, so a callback that never came is noticed.
  double last = -1;
};

TEST(RemoteAudioSourceTest, VolumeIsClampedAndReported) {
  rtc::scoped_refptr<RemoteAudioSource> source = RemoteAudioSource::Create();
  VolumeObserver observer;
  source->RegisterAudioObserver(&observer);
  // Volumes are held to 0 through 10: 25 becomes 10 and -1 becomes 0. NaN compares false with any
  // limit, so it needs its own handling and ends as 0.
  const struct {
    double set;
    double expected;
  } cases[] = {
      {0.5, 0.5}, {10.0, 10.0}, {25.0, 10.0}, {-1.0, 0.0}, {std::nan(""), 0.0}};
  for (const auto& c : cases) {
    source->SetVolume(c.set);
    EXPECT_EQ(c.expected, source->volume());
    EXPECT_EQ(c.expected, observer.last);
  }
  source->UnregisterAudioObserver(&observer);
}

TEST(RemoteAudioSourceTest, TrackSinksReceiveBlocksUntilRemoved) {
  rtc::scoped_refptr<RemoteAudioSource> source = RemoteAudioSource::Create();
  rtc::scoped_refptr<AudioTrack> track = AudioTrack::Create("a1", source);
  EXPECT_EQ("audio", track->kind());
  EXPECT_TRUE(track->GetSource()->remote());
  CountingSink sink;
  track->AddSink(&sink);
  // Adding the same sink again must not double the delivery: the one block below gives one call.
  track->AddSink(&sink);
  // 480 frames of 2 interleaved channels, which is 10 ms at 48000 Hz.
  std::vector<int16_t> block(480 * 2);
  source->OnData(block.data(), 16, 48000, 2, 480);
  EXPECT_EQ(1, sink.calls);
  EXPECT_EQ(48000, sink.last_rate);
  EXPECT_EQ(480u, sink.last_frames);
  track->RemoveSink(&sink);
  source->OnData(block.data(), 16, 48000, 2, 480);
  EXPECT_EQ(1, sink.calls);
}

TEST(LocalAudioSourceTest, UnsetOptionsTakeDefaults) {
  cricket::AudioOptions options;
  options.noise_suppression = false;
  rtc::scoped_refptr<LocalAudioSource> source =
      LocalAudioSource::Create(options);
  const cricket::AudioOptions applied = source->options();
  // value_or is given the opposite of the expected value in these checks, so an option left unset
  // fails.
  EXPECT_EQ(true, applied.echo_cancellation.value_or(false));
  EXPECT_EQ(true, applied.auto_gain_control.value_or(false));
  EXPECT_EQ(false, applied.noise_suppression.value_or(true));
  EXPECT_EQ(true, applied.highpass_filter.value_or(false));
  EXPECT_FALSE(source->remote());
  EXPECT_EQ(MediaSourceInterface::kLive, source->state());
}

}  // namespace
}  // namespace webrtc
