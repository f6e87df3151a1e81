/*
 * Stateless loops over 16-bit PCM that convert interleaved stereo to mono and back and find a
 * block's peak.
 */
#include "common_audio/include/audio_util.h"

#include <algorithm>
#include <cstdlib>

namespace webrtc {

void DownmixStereoToMono(const int16_t* src, size_t frames, int16_t* dst) {
  for (size_t i = 0; i < frames; ++i)
    dst[i] = static_cast<int16_t>((src[2 * i] + src[2 * i + 1]) / 2);
}

void UpmixMonoToStereo(const int16_t* src, size_t frames, int16_t* dst) {
  for (size_t i = 0; i < frames; ++i) {
    dst[2 * i] = src[i];
    dst[2 * i + 1] = src[i];
  }
}

int PeakLevel(const int16_t* samples, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  // The absolute value is taken as int, so -32768 gives 32768, which is cut to 32767 here.
  return std::min(peak, 32767);
}

}  // namespace webrtc
