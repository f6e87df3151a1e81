#ifndef SRC_COMMON_AUDIO_LEVEL_H_
#define SRC_COMMON_AUDIO_LEVEL_H_

#include <cstdint>

namespace zelvo {

// The volume level of `count` 16-bit samples, as the tracks report it:
// |10 log10(mean square)| / 87.2984313, and 0 for no samples or silence.
// Shared by the remote audio sinks and the captured-audio path.
float AudioLevelFromPcm(const int16_t* samples, int count);

}  // namespace zelvo

#endif  // SRC_COMMON_AUDIO_LEVEL_H_
