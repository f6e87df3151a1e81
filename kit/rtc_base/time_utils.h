#ifndef RTC_BASE_TIME_UTILS_H_
#define RTC_BASE_TIME_UTILS_H_

#include <cstdint>

namespace rtc {

constexpr int64_t kNumMillisecsPerSec = 1000;
constexpr int64_t kNumMicrosecsPerSec = 1000000;
constexpr int64_t kNumNanosecsPerSec = 1000000000;
constexpr int64_t kNumMicrosecsPerMillisec = 1000;
constexpr int64_t kNumNanosecsPerMillisec = 1000000;
constexpr int64_t kNumNanosecsPerMicrosec = 1000;

// A replaceable source of monotonic time.
class ClockInterface {
 public:
  virtual ~ClockInterface() = default;
  virtual int64_t TimeNanos() const = 0;
};

// Replaces the clock behind TimeNanos/TimeMicros/TimeMillis for every thread;
// null restores the system's monotonic clock. Returns the previous clock.
ClockInterface* SetClockForTesting(ClockInterface* clock);
ClockInterface* GetClockForTesting();

// Monotonic time, one time base for every thread.
int64_t SystemTimeNanos();
int64_t TimeNanos();
int64_t TimeMicros();
int64_t TimeMillis();
inline int64_t TimeDiff(int64_t later, int64_t earlier) {
  return later - earlier;
}
inline int64_t TimeSince(int64_t earlier) {
  return TimeMillis() - earlier;
}

// Wall-clock time since the Unix epoch (not replaced by a test clock).
int64_t TimeUTCMicros();
int64_t TimeUTCMillis();

}  // namespace rtc

#endif  // RTC_BASE_TIME_UTILS_H_
