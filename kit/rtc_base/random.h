#ifndef RTC_BASE_RANDOM_H_
#define RTC_BASE_RANDOM_H_

#include <cstdint>
#include <limits>
#include <type_traits>

#include "rtc_base/checks.h"

namespace webrtc {

// The xorshift64* generator: fast, not for secrets.
class Random {
 public:
  // The seed must not be 0.
  explicit Random(uint64_t seed) : state_(seed) { RTC_DCHECK_NE(seed, 0u); }
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;

  // One value of an unsigned integer type, or a float in [0, 1).
  template <typename T>
  T Rand() {
    static_assert(
        std::is_integral<T>::value || std::is_floating_point<T>::value, "");
    if (std::is_floating_point<T>::value)
      return static_cast<T>(NextOutput() >> 11) *
             static_cast<T>(1.0 / 9007199254740992.0);
    return static_cast<T>(NextOutput());
  }

  // Uniform in [0, t].
  uint32_t Rand(uint32_t t);
  // Uniform in [low, high].
  uint32_t Rand(uint32_t low, uint32_t high);
  int32_t Rand(int32_t low, int32_t high);

  // One xorshift64* step: the new state times the published multiplier.
  uint64_t NextOutput() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }

 private:
  uint64_t state_;
};

}  // namespace webrtc

#endif  // RTC_BASE_RANDOM_H_
