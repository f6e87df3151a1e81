/*
 * Checks auto-reset events, where one successful wait clears the signal, and manual-reset ones,
 * which stay set until Reset.
 */
#include "rtc_base/event.h"

#include <thread>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(EventTest, AutoResetReleasesOneWaitAndClears) {
  Event event(false, false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, ManualResetStaysSetUntilReset) {
  Event event(true, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(10));
}

TEST(EventTest, WaitWakesOnSetFromAnotherThread) {
  Event event(false, false);
  // Either order works: a Set that comes before the wait is kept.
  std::thread setter([&event] { event.Set(); });
  EXPECT_TRUE(event.Wait(Event::kForever));
  setter.join();
}

}  // namespace
}  // namespace rtc
