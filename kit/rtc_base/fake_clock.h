#ifndef RTC_BASE_FAKE_CLOCK_H_
#define RTC_BASE_FAKE_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "rtc_base/time_utils.h"

namespace rtc {

// A clock that moves only when told to. Moving it wakes every rtc::Thread and
// task queue so that delayed work due at the new time runs.
class FakeClock : public ClockInterface {
 public:
  FakeClock() = default;
  int64_t TimeNanos() const override { return time_ns_.load(); }
  void SetTimeMs(int64_t ms) { SetTimeNanos(ms * kNumNanosecsPerMillisec); }
  void SetTimeNanos(int64_t nanos);
  void AdvanceTimeMs(int64_t ms) {
    AdvanceTimeMicros(ms * kNumMicrosecsPerMillisec);
  }
  void AdvanceTimeMicros(int64_t micros);

 private:
  std::atomic<int64_t> time_ns_{0};
};

// Installs itself as the process clock for its lifetime.
class ScopedFakeClock : public FakeClock {
 public:
  ScopedFakeClock();
  ~ScopedFakeClock() override;

 private:
  ClockInterface* previous_;
};

}  // namespace rtc

#endif  // RTC_BASE_FAKE_CLOCK_H_
