/*
 * Puts rtc::TimeMicros behind the Clock interface, so a clock set for testing also drives the
 * real-time clock.
 */
#include "system_wrappers/include/clock.h"

#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

class RealTimeClock : public Clock {
 public:
  int64_t TimeInMicroseconds() override { return rtc::TimeMicros(); }
};

}  // namespace

Clock* Clock::GetRealTimeClock() {
  static Clock* clock = new RealTimeClock();
  return clock;
}

}  // namespace webrtc
