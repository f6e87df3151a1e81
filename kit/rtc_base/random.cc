#include "rtc_base/random.h"

namespace webrtc {

uint32_t Random::Rand(uint32_t t) {
  // Scales the low 32 bits of one output into [0, t] without division bias
  // that matters for a 32-bit range.
  uint64_t x = static_cast<uint32_t>(NextOutput());
  uint64_t result = x * (static_cast<uint64_t>(t) + 1);
  return static_cast<uint32_t>(result >> 32);
}

uint32_t Random::Rand(uint32_t low, uint32_t high) {
  RTC_DCHECK(low <= high);
  return Rand(high - low) + low;
}

int32_t Random::Rand(int32_t low, int32_t high) {
  RTC_DCHECK(low <= high);
  const int64_t low64 = low;
  const int64_t high64 = high;
  return static_cast<int32_t>(Rand(static_cast<uint32_t>(high64 - low64)) +
                              low64);
}

}  // namespace webrtc
