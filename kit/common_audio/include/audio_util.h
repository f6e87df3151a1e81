#ifndef COMMON_AUDIO_INCLUDE_AUDIO_UTIL_H_
#define COMMON_AUDIO_INCLUDE_AUDIO_UTIL_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Stereo to mono: each left/right pair averaged with integer division.
// |dst| may be |src|.
void DownmixStereoToMono(const int16_t* src, size_t frames, int16_t* dst);

// Mono to stereo: each sample to both channels. |dst| holds 2 * |frames|
// and must not overlap |src|.
void UpmixMonoToStereo(const int16_t* src, size_t frames, int16_t* dst);

// The loudest absolute sample of |count|, 0..32767.
int PeakLevel(const int16_t* samples, size_t count);

}  // namespace webrtc

#endif  // COMMON_AUDIO_INCLUDE_AUDIO_UTIL_H_
