#include "src/rtc/audio_sink.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "src/common/audio_level.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

// The level of `count` samples of `bits` bits each, scaled to 16 bits first
// (8-bit PCM is unsigned, wider PCM signed).
float LevelOf(const void* data, int bits, size_t count) {
  if (!data || count == 0 || count > std::numeric_limits<int>::max())
    return 0.0f;
  if (bits == 16)
    return AudioLevelFromPcm(static_cast<const int16_t*>(data),
                             static_cast<int>(count));
  std::vector<int16_t> scaled(count);
  if (bits == 8) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
      scaled[i] = static_cast<int16_t>((in[i] - 128) * 256);
  } else if (bits == 32) {
    const int32_t* in = static_cast<const int32_t*>(data);
    for (size_t i = 0; i < count; ++i)
      scaled[i] = static_cast<int16_t>(in[i] >> 16);
  } else {
    return 0.0f;
  }
  return AudioLevelFromPcm(scaled.data(), static_cast<int>(count));
}

}  // namespace

AudioSink::AudioSink() = default;

AudioSink::~AudioSink() = default;

void AudioSink::SetFrameListener(const std::string& user_id,
                                 const std::string& track_id,
                                 ZVAudioFrameListener* listener) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    user_id_ = user_id;
    track_id_ = track_id;
    frame_listener_ = listener;
  }
  calls_.WaitIdle();
}

void AudioSink::OnData(const void* audio_data,
                       int bits_per_sample,
                       int sample_rate,
                       size_t number_of_channels,
                       size_t number_of_frames) {
  const size_t samples = number_of_channels * number_of_frames;
  ZVAudioFrameListener* listener;
  std::string user_id;
  std::string track_id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener = frame_listener_;
    user_id = user_id_;
    track_id = track_id_;
    calls_.Enter();
  }
  ListenerCallExit exit(&calls_);
  if (listener && audio_data && bits_per_sample > 0) {
    const size_t bytes = samples * static_cast<size_t>(bits_per_sample) / 8;
    if (bytes <= static_cast<size_t>(std::numeric_limits<int>::max())) {
      listener->OnAudioFrame(user_id, track_id, audio_data,
                             static_cast<int>(bytes), bits_per_sample,
                             sample_rate, static_cast<int>(number_of_channels));
    }
  }
  volume_level_ = LevelOf(audio_data, bits_per_sample, samples);
}

}  // namespace zelvo
