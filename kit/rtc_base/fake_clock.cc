/*
 * Changes the fake time first and wakes the threads second, so that a woken thread reads the new
 * time.
 */
#include "rtc_base/fake_clock.h"

#include "rtc_base/thread.h"

namespace rtc {

void FakeClock::SetTimeNanos(int64_t nanos) {
  time_ns_.store(nanos);
  Thread::WakeAllForClockChange();
}

void FakeClock::AdvanceTimeMicros(int64_t micros) {
  time_ns_.fetch_add(micros * kNumNanosecsPerMicrosec);
  Thread::WakeAllForClockChange();
}

ScopedFakeClock::ScopedFakeClock() : previous_(SetClockForTesting(this)) {
  SetTimeMs(1);  // Time 0 is treated as "never" by some callers.
}

ScopedFakeClock::~ScopedFakeClock() {
  // Restored before the wake-up so that woken threads read the previous clock.
  SetClockForTesting(previous_);
  Thread::WakeAllForClockChange();
}

}  // namespace rtc
