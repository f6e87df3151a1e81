/*
 * Checks the fake clock that replaces real time while it lives, a simulated clock moved by hand,
 * and the Random generator's first output and range.
 */
#include "gtest/gtest.h"
#include "rtc_base/fake_clock.h"
#include "rtc_base/random.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/clock.h"

namespace rtc {
namespace {

TEST(TimeTest, FakeClockReplacesTheKitClockForItsLifetime) {
  const int64_t before = TimeMillis();
  {
    ScopedFakeClock clock;
    const int64_t start = TimeMillis();
    clock.AdvanceTimeMs(60000);
    EXPECT_EQ(TimeMillis() - start, 60000);
    EXPECT_EQ(webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds(),
              TimeMillis());
  }
  EXPECT_GE(TimeMillis(), before);
}

TEST(TimeTest, SimulatedClockMovesOnlyWhenTold) {
  // The argument is in microseconds: 1000 is 1 ms, so 10 ms more reads 11.
  webrtc::SimulatedClock clock(1000);
  EXPECT_EQ(clock.TimeInMicroseconds(), 1000);
  clock.AdvanceTimeMilliseconds(10);
  EXPECT_EQ(clock.TimeInMilliseconds(), 11);
}

TEST(RandomTest, XorshiftStepMatchesTheReferenceSequence) {
  // xorshift64* from state 1: computed by hand from the published step.
  uint64_t state = 1;
  // From state 1 both right shifts give 0, so only the left shift counts and the state becomes
  // 0x2000001.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const uint64_t expected = state * 0x2545F4914F6CDD1DULL;
  webrtc::Random random(1);
  EXPECT_EQ(random.NextOutput(), expected);
  EXPECT_EQ(expected, 0x47E4CE4B896CDD1DULL);
  for (int i = 0; i < 1000; ++i) {
    // Both bounds are inclusive.
    const uint32_t v = random.Rand(5u, 9u);
    EXPECT_GE(v, 5u);
    EXPECT_LE(v, 9u);
  }
}

}  // namespace
}  // namespace rtc
