/*
 * Sums blocks of samples into one block at a level that fits 16 bits. Mix scales the inputs in
 * their own buffers, adds them into 32-bit sums while tracking the peak, and only then writes the
 * output, because the gain must suit the whole block. That gain carries over to the next call.
 */
#include "src/sdk/audio_mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zelvo {
namespace {

constexpr size_t kDefaultCapacity = 1920;
constexpr float kGainRecovery = 0.03125f;

// Clamps, then truncates toward zero.
int16_t ClampToInt16(double value) {
  // The clamp comes first because converting an out-of-range double to int16_t is undefined.
  return static_cast<int16_t>(std::min(32767.0, std::max(-32768.0, value)));
}

}  // namespace

AudioMixer::AudioMixer(size_t capacity)
    : sums_(capacity == 0 ? kDefaultCapacity : capacity) {}

bool AudioMixer::Mix(int16_t* const* inputs,
                     const float* gains,
                     size_t count,
                     size_t input_count,
                     int16_t* output) {
  if (inputs == nullptr || inputs[0] == nullptr || gains == nullptr ||
      output == nullptr || count == 0 || input_count == 0) {
    return false;
  }
  // A lone input needs no limiter; the gain returns to 1, so a later mix starts afresh.
  if (input_count == 1) {
    ApplyGain(inputs[0], count, gains[0]);
    memmove(output, inputs[0], count * sizeof(int16_t));
    gain_ = 1.0f;
    return true;
  }
  if (sums_.size() < count)
    sums_.resize(count);
  for (size_t k = 0; k < input_count; ++k) {
    if (inputs[k] != nullptr)
      ApplyGain(inputs[k], count, gains[k]);
  }
  int32_t peak = 0;
  for (size_t i = 0; i < count; ++i) {
    int32_t sum = 0;
    for (size_t k = 0; k < input_count; ++k) {
      if (inputs[k] != nullptr)
        sum += inputs[k][i];
    }
    sums_[i] = sum;
    peak = std::max(peak, std::abs(sum));
  }
  // A peak of 40000 at gain 1 lowers the gain to about 0.819; after this block it recovers to
  // about 0.825.
  if (peak * gain_ > 32767.0f)
    gain_ = 32767.0f / static_cast<float>(peak);
  for (size_t i = 0; i < count; ++i)
    output[i] = ClampToInt16(static_cast<double>(sums_[i]) * gain_);
  if (gain_ < 1.0f)
    gain_ += (1.0f - gain_) * kGainRecovery;
  else
    gain_ = 1.0f;
  return true;
}

void ApplyGain(int16_t* samples, size_t count, float gain) {
  if (samples == nullptr || (gain >= 0.999999f && gain <= 1.000001f))
    return;
  for (size_t i = 0; i < count; ++i)
    samples[i] = ClampToInt16(static_cast<double>(samples[i]) * gain);
}

void PickLeftChannel(const int16_t* input, size_t count, int16_t* output) {
  for (size_t i = 0; i < count; ++i)
    output[i] = input[2 * i];
}

}  // namespace zelvo
