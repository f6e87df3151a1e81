#include "src/sdk/audio_data_process.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/common/audio_level.h"
#include "src/sdk/platform_events.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

class RecordingFrameListener : public ZVAudioFrameListener {
 public:
  void OnAudioFrame(const std::string& user_id,
                    const std::string& track_id,
                    const void* pcm,
                    int size_bytes,
                    int bits_per_sample,
                    int sample_rate,
                    int channels) override {
    last_user = user_id;
    last_track = track_id;
    size = size_bytes;
    bits = bits_per_sample;
    rate = sample_rate;
    channel_count = channels;
    first_sample = static_cast<const int16_t*>(pcm)[0];
    ++calls;
  }
  std::string last_user;
  std::string last_track;
  int size = 0;
  int bits = 0;
  int rate = 0;
  int channel_count = 0;
  int first_sample = 0;
  int calls = 0;
};

class RecordingMixedListener : public ZVRemoteAudioMixedFrameListener {
 public:
  void OnRemoteAudioMixedFrame(const void*,
                               int size_bytes,
                               int bits_per_sample,
                               int sample_rate,
                               int channels) override {
    size = size_bytes;
    bits = bits_per_sample;
    rate = sample_rate;
    channel_count = channels;
  }
  int size = 0;
  int bits = 0;
  int rate = 0;
  int channel_count = 0;
};

// One 10 ms capture block of the module: 16-bit, `channels`, `rate`.
struct Block {
  Block(int rate, int channels, int16_t value)
      : rate(rate),
        channels(channels),
        samples(static_cast<size_t>(rate / 100 * channels), value) {}
  void Capture(AudioDataProcess* process) {
    process->OnCaptureData(samples.data(), samples.size() / channels,
                           2 * channels, channels, rate);
  }
  int rate;
  int channels;
  std::vector<int16_t> samples;
};

std::vector<int16_t> Ramp(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<int16_t>(i % 1000);
  return samples;
}

TEST(AudioDataProcessTest, RefusesPcmItCannotCarry) {
  AudioDataProcess process(nullptr, false);
  const std::vector<int16_t> pcm(960, 1);
  struct Case {
    const void* data;
    int size, bits, rate, channels, result;
  } cases[] = {
      {nullptr, 1920, 16, 48000, 2, kZVErrorInvalidArgument},
      {pcm.data(), 0, 16, 48000, 2, kZVErrorInvalidArgument},
      {pcm.data(), -4, 16, 48000, 2, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 0, 48000, 2, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 8, 48000, 2, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 24, 48000, 2, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 16, 48000, 0, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 16, 48000, 6, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 16, 0, 2, kZVErrorInvalidArgument},
      {pcm.data(), 1920, 16, 50, 2, kZVErrorInvalidArgument},
      // A well-formed push before any captured block has told the format.
      {pcm.data(), 1920, 16, 48000, 2, kZVErrorNotConnected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, process.PushAudioFrame(c.data, c.size, c.bits, c.rate,
                                               c.channels))
        << "size " << c.size << " bits " << c.bits << " rate " << c.rate
        << " channels " << c.channels;
  }
}

TEST(AudioDataProcessTest, PushedPcmReplacesTheMicrophone) {
  AudioDataProcess process(nullptr, false);
  process.EnableCustomAudio(true);
  Block block(48000, 2, 777);
  // The first block learns the format and goes out silent.
  block.Capture(&process);
  EXPECT_EQ(0, block.samples[0]);

  const std::vector<int16_t> pushed = Ramp(960 * 2);
  ASSERT_EQ(0,
            process.PushAudioFrame(pushed.data(), 960 * 2 * 2, 16, 48000, 2));
  block.samples.assign(960, 777);
  block.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(pushed.begin(), pushed.begin() + 960),
            block.samples);
  block.samples.assign(960, 777);
  block.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(pushed.begin() + 960, pushed.end()),
            block.samples);
  // Nothing left: a silent block.
  block.samples.assign(960, 777);
  block.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(960, 0), block.samples);

  // The microphone again once custom audio is off.
  process.EnableCustomAudio(false);
  block.samples.assign(960, 777);
  block.Capture(&process);
  EXPECT_EQ(777, block.samples[0]);
}

TEST(AudioDataProcessTest, CaptureFormatChangeSilencesAndEmptiesTheQueue) {
  AudioDataProcess process(nullptr, false);
  process.EnableCustomAudio(true);
  Block stereo(48000, 2, 5);
  stereo.Capture(&process);
  const std::vector<int16_t> pushed(960 * 4, 1000);
  ASSERT_EQ(
      0, process.PushAudioFrame(
             pushed.data(), static_cast<int>(pushed.size() * 2), 16, 48000, 2));
  Block mono(48000, 1, 5);
  mono.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(480, 0), mono.samples);
  // The queued stereo PCM went with the old format.
  mono.samples.assign(480, 5);
  mono.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(480, 0), mono.samples);
}

TEST(AudioDataProcessTest, ConvertsChannelsToTheCapture) {
  {
    AudioDataProcess process(nullptr, false);
    process.EnableCustomAudio(true);
    Block stereo(48000, 2, 0);
    stereo.Capture(&process);
    std::vector<int16_t> mono(480);
    for (int i = 0; i < 480; ++i)
      mono[i] = static_cast<int16_t>(i);
    ASSERT_EQ(0, process.PushAudioFrame(mono.data(), 960, 16, 48000, 1));
    stereo.Capture(&process);
    for (int i = 0; i < 480; ++i) {
      ASSERT_EQ(i, stereo.samples[2 * i]);
      ASSERT_EQ(i, stereo.samples[2 * i + 1]);
    }
  }
  {
    AudioDataProcess process(nullptr, false);
    process.EnableCustomAudio(true);
    Block mono(48000, 1, 0);
    mono.Capture(&process);
    std::vector<int16_t> stereo(960);
    for (int i = 0; i < 480; ++i) {
      stereo[2 * i] = 101;
      stereo[2 * i + 1] = -4;
    }
    ASSERT_EQ(0, process.PushAudioFrame(stereo.data(), 1920, 16, 48000, 2));
    mono.Capture(&process);
    // (101 + -4) / 2 with integer division.
    EXPECT_EQ(std::vector<int16_t>(480, 48), mono.samples);
  }
}

TEST(AudioDataProcessTest, ResamplesInTenMillisecondChunksCarryingTheRest) {
  AudioDataProcess process(nullptr, false);
  process.EnableCustomAudio(true);
  Block mono(48000, 1, 0);
  mono.Capture(&process);
  // 1024 frames of 44.1 kHz stereo: two chunks of 441 frames, 142 carried.
  std::vector<int16_t> tone(1024 * 2);
  for (int i = 0; i < 1024; ++i) {
    const int16_t v =
        static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    tone[2 * i] = v;
    tone[2 * i + 1] = v;
  }
  ASSERT_EQ(0, process.PushAudioFrame(tone.data(), 1024 * 4, 16, 44100, 2));
  // Two 10 ms blocks at 48 kHz are queued, not a third.
  mono.Capture(&process);
  mono.Capture(&process);
  mono.samples.assign(480, 5);
  mono.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(480, 0), mono.samples);
  // The 142 carried frames and 299 new ones make the next chunk.
  ASSERT_EQ(0, process.PushAudioFrame(tone.data(), 299 * 4, 16, 44100, 2));
  mono.samples.assign(480, 5);
  mono.Capture(&process);
  EXPECT_GT(AudioLevelFromPcm(mono.samples.data(), 480), 0.0f);
  mono.samples.assign(480, 5);
  mono.Capture(&process);
  EXPECT_EQ(std::vector<int16_t>(480, 0), mono.samples);
}

TEST(AudioDataProcessTest, VolumeScalesAndClips) {
  struct Case {
    double scale;
    int16_t in;
    int16_t out;
  } cases[] = {{1.0, 12345, 12345},
               {2.0, 1000, 2000},
               {2.0, 30000, 32767},
               {2.0, -30000, -32768},
               {0.5, 1001, 500}};
  for (const Case& c : cases) {
    AudioDataProcess process(nullptr, false);
    process.SetLocalAudioVolume(c.scale);
    Block block(48000, 1, c.in);
    block.Capture(&process);
    EXPECT_EQ(c.out, block.samples[0]) << "scale " << c.scale;
  }
}

TEST(AudioDataProcessTest, MeasuresTheLevelAndShowsBlocksToListeners) {
  AudioDataProcess process(nullptr, false);
  EXPECT_EQ(0.0f, process.GetLocalAudioVolumeLevel());
  RecordingFrameListener frames;
  RecordingMixedListener mixed;
  process.SetAudioFrameListener("user", "track", &frames);
  process.SetRemoteAudioMixedFrameListener(&mixed);
  Block block(48000, 2, 1000);
  block.Capture(&process);
  EXPECT_FLOAT_EQ(AudioLevelFromPcm(block.samples.data(), 960),
                  process.GetLocalAudioVolumeLevel());
  EXPECT_EQ(1, frames.calls);
  EXPECT_EQ("user", frames.last_user);
  EXPECT_EQ("track", frames.last_track);
  EXPECT_EQ(1920, frames.size);
  EXPECT_EQ(16, frames.bits);
  EXPECT_EQ(48000, frames.rate);
  EXPECT_EQ(2, frames.channel_count);
  EXPECT_EQ(1000, frames.first_sample);

  std::vector<int16_t> render(960, 3);
  process.OnRenderData(render.data(), 480, 4, 2, 48000);
  EXPECT_EQ(1920, mixed.size);
  EXPECT_EQ(16, mixed.bits);
  EXPECT_EQ(2, mixed.channel_count);

  process.SetAudioFrameListener("", "", nullptr);
  block.Capture(&process);
  EXPECT_EQ(1, frames.calls);
}

struct EventLog {
  std::mutex mutex;
  std::vector<DeviceInOutInfo> records;
};
EventLog* g_event_log = nullptr;

void RecordPlatformEvent(PlatformEventType type, const void* record) {
  if (type != kDeviceInOut || g_event_log == nullptr)
    return;
  std::lock_guard<std::mutex> lock(g_event_log->mutex);
  g_event_log->records.push_back(*static_cast<const DeviceInOutInfo*>(record));
}

class RecordingEventListener : public ZVRTCEventListener {
 public:
  void OnAudioDeviceStateChanged(ZVAudioDeviceState state,
                                 const std::string& device_id) override {
    last_state = state;
    last_id = device_id;
  }
  int last_state = 0;
  std::string last_id;
};

TEST(AudioDataProcessTest, ReportsEndpointStates) {
  EventLog log;
  g_event_log = &log;
  SetPlatformEventHandler(RecordPlatformEvent);
  RecordingEventListener listener;
  AudioDataProcess process(&listener, false);
  process.OnDeviceStateChanged("zv_sink", kAudioDeviceActive);
  EXPECT_EQ(kAudioDeviceActive, listener.last_state);
  EXPECT_EQ("zv_sink", listener.last_id);
  process.OnDeviceStateChanged("zv_sink", kAudioDeviceUnplugged);
  SetPlatformEventHandler(nullptr);
  g_event_log = nullptr;
  ASSERT_EQ(2u, log.records.size());
  EXPECT_EQ(1, log.records[0].device_kind);
  EXPECT_EQ(-1, log.records[0].reserved);
  EXPECT_TRUE(log.records[0].active);
  EXPECT_EQ("zv_sink", log.records[0].device_id);
  EXPECT_FALSE(log.records[1].active);
}

}  // namespace
}  // namespace zelvo
