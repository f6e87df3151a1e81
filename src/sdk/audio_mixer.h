#ifndef SRC_SDK_AUDIO_MIXER_H_
#define SRC_SDK_AUDIO_MIXER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo {

// Adds blocks of 16-bit PCM with a limiter: when a sum would leave 16 bits
// the mixer's gain drops just far enough, then climbs back towards 1 by
// 1/32 of the distance each block. Used on the capture thread only.
class AudioMixer {
 public:
  // Room for `capacity` samples (1920 when 0); grows when a block needs more.
  explicit AudioMixer(size_t capacity = 0);

  // Applies `gains[i]` to `inputs[i]` in place, then writes the limited sum
  // of `count` samples of the `input_count` inputs to `output`. Inputs after
  // the first may be null (absent). False when the mixer has nothing to mix.
  bool Mix(int16_t* const* inputs,
           const float* gains,
           size_t count,
           size_t input_count,
           int16_t* output);

  float gain() const { return gain_; }

 private:
  float gain_ = 1.0f;
  std::vector<int32_t> sums_;
};

// Scales `count` samples in place, truncating toward zero and clamping to
// 16 bits; a gain within 1e-6 of 1 leaves them untouched.
void ApplyGain(int16_t* samples, size_t count, float gain);

// The left channel of `count` interleaved stereo frames; `output` may be
// `input`.
void PickLeftChannel(const int16_t* input, size_t count, int16_t* output);

}  // namespace zelvo

#endif  // SRC_SDK_AUDIO_MIXER_H_
