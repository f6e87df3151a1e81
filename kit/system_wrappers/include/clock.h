#ifndef SYSTEM_WRAPPERS_INCLUDE_CLOCK_H_
#define SYSTEM_WRAPPERS_INCLUDE_CLOCK_H_

#include <atomic>
#include <cstdint>

namespace webrtc {

// A source of monotonic time that components take by pointer, so that tests
// can hand them a simulated one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t TimeInMicroseconds() = 0;
  int64_t TimeInMilliseconds() { return TimeInMicroseconds() / 1000; }

  // The process-wide real-time clock (rtc::TimeMicros's time base).
  static Clock* GetRealTimeClock();
};

class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(int64_t initial_time_us)
      : time_us_(initial_time_us) {}
  int64_t TimeInMicroseconds() override { return time_us_.load(); }
  void AdvanceTimeMilliseconds(int64_t milliseconds) {
    AdvanceTimeMicroseconds(milliseconds * 1000);
  }
  void AdvanceTimeMicroseconds(int64_t microseconds) {
    time_us_.fetch_add(microseconds);
  }

 private:
  std::atomic<int64_t> time_us_;
};

}  // namespace webrtc

#endif  // SYSTEM_WRAPPERS_INCLUDE_CLOCK_H_
