/*
 * Supplies monotonic time, which a test clock can replace, and wall-clock time, which it cannot.
 */
#include "rtc_base/time_utils.h"

#include <time.h>

#include <atomic>

namespace rtc {
namespace {
std::atomic<ClockInterface*> g_clock{nullptr};
}  // namespace

ClockInterface* SetClockForTesting(ClockInterface* clock) {
  // The clock is not owned: it must outlive its use by any thread.
  return g_clock.exchange(clock);
}

ClockInterface* GetClockForTesting() {
  return g_clock.load();
}

int64_t SystemTimeNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast keeps the product in 64 bits where time_t has 32.
  return static_cast<int64_t>(ts.tv_sec) * kNumNanosecsPerSec + ts.tv_nsec;
}

int64_t TimeNanos() {
  // Loaded once, so a swap between the test and the call cannot yield null.
  ClockInterface* clock = g_clock.load();
  return clock ? clock->TimeNanos() : SystemTimeNanos();
}

int64_t TimeMicros() {
  return TimeNanos() / kNumNanosecsPerMicrosec;
}

int64_t TimeMillis() {
  return TimeNanos() / kNumNanosecsPerMillisec;
}

int64_t TimeUTCMicros() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNumMicrosecsPerSec +
         ts.tv_nsec / kNumNanosecsPerMicrosec;
}

int64_t TimeUTCMillis() {
  return TimeUTCMicros() / kNumMicrosecsPerMillisec;
}

}  // namespace rtc
