#include "src/common/audio_level.h"

#include <cmath>

namespace zelvo {

float AudioLevelFromPcm(const int16_t* samples, int count) {
  if (samples == nullptr || count <= 0)
    return 0.0f;
  int64_t sum = 0;
  for (int i = 0; i < count; ++i)
    sum += static_cast<int64_t>(samples[i]) * samples[i];
  const double mean_square = static_cast<double>(sum) / count;
  if (mean_square == 0.0)
    return 0.0f;
  return static_cast<float>(std::fabs(10.0 * std::log10(mean_square)) /
                            87.2984313);
}

}  // namespace zelvo
