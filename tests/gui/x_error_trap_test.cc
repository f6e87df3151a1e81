// The kit's X error trap on an Xvfb server: traps nested on one display,
// the process's handler given back, and traps on several threads, each with
// a display of its own.

#include <atomic>
#include <thread>
#include <vector>

// Before Xlib, whose macros (None, Bool) would break it.
#include "gtest/gtest.h"
#include "tests/gui/xvfb_environment.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "modules/desktop_capture/linux/x_error_trap.h"

namespace zelvo {
namespace test {
namespace {

using webrtc::XErrorTrap;

const auto* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

// No window has this id: mapping it is a BadWindow error.
constexpr Window kNoWindow = 0x7ffffff0;

// An X connection of the test's own, closed at the end.
class OwnDisplay {
 public:
  OwnDisplay() : display_(XOpenDisplay(nullptr)) {}
  ~OwnDisplay() {
    if (display_)
      XCloseDisplay(display_);
  }
  Display* get() const { return display_; }

 private:
  Display* const display_;
};

std::atomic<int> g_application_errors{0};

int CountApplicationError(Display*, XErrorEvent*) {
  ++g_application_errors;
  return 0;
}

TEST(XErrorTrapTest, AnInnerTrapLeavesTheOuterOneCatching) {
  OwnDisplay display;
  ASSERT_TRUE(display.get());
  XErrorTrap outer(display.get());
  // Sent before the inner trap starts, answered while it syncs: the outer
  // trap's error.
  XMapWindow(display.get(), kNoWindow);
  {
    XErrorTrap inner(display.get());
    EXPECT_EQ(0, inner.SyncAndTakeError());
    XMapWindow(display.get(), kNoWindow);
    EXPECT_EQ(BadWindow, inner.SyncAndTakeError());
    XFreeGC(display.get(), XCreateGC(display.get(), kNoWindow, 0, nullptr));
  }
  // The inner trap caught the errors made while it lived, the outer one
  // its own, and it catches what comes after. Xlib's default handler would
  // have ended the process.
  EXPECT_EQ(BadWindow, outer.SyncAndTakeError());
  EXPECT_EQ(0, outer.SyncAndTakeError());
  XMapWindow(display.get(), kNoWindow);
  EXPECT_EQ(BadWindow, outer.SyncAndTakeError());
  XMapWindow(display.get(), kNoWindow);
  XSync(display.get(), False);
  EXPECT_EQ(BadWindow, outer.SyncAndTakeError());
  EXPECT_EQ(0, outer.SyncAndTakeError());
}

TEST(XErrorTrapTest, TheApplicationsHandlerIsKeptAndGivenBack) {
  OwnDisplay trapped;
  OwnDisplay other;
  ASSERT_TRUE(trapped.get() && other.get());
  XErrorHandler before = XSetErrorHandler(&CountApplicationError);
  g_application_errors = 0;
  {
    XErrorTrap outer(trapped.get());
    XErrorTrap inner(trapped.get());
    // Another display's errors reach the application's handler meanwhile.
    XMapWindow(other.get(), kNoWindow);
    XSync(other.get(), False);
    EXPECT_EQ(1, g_application_errors);
    XMapWindow(trapped.get(), kNoWindow);
    EXPECT_EQ(BadWindow, inner.SyncAndTakeError());
    EXPECT_EQ(1, g_application_errors);
  }
  EXPECT_EQ(&CountApplicationError, XSetErrorHandler(&CountApplicationError));
  XMapWindow(trapped.get(), kNoWindow);
  XSync(trapped.get(), False);
  EXPECT_EQ(2, g_application_errors);
  XSetErrorHandler(before);
}

// Renderers and capturers each trap their own connection on their own
// thread: every error reaches the trap of its display, none is lost to
// another thread's trap or to the default handler.
TEST(XErrorTrapTest, ThreadsTrapTheirOwnDisplays) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  std::atomic<int> caught{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&caught, t] {
      OwnDisplay display;
      if (!display.get())
        return;
      for (int i = 0; i < kRounds; ++i) {
        XErrorTrap outer(display.get());
        {
          XErrorTrap inner(display.get());
          XMapWindow(display.get(), kNoWindow);
          if (inner.SyncAndTakeError() == BadWindow)
            ++caught;
        }
        // Odd threads free a GC that does not exist: BadGC.
        if (t % 2)
          XFreeGC(display.get(),
                  XCreateGC(display.get(), kNoWindow, 0, nullptr));
        else
          XMapWindow(display.get(), kNoWindow);
        const int expected = t % 2 ? BadGC : BadWindow;
        if (outer.SyncAndTakeError() == expected)
          ++caught;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(kThreads * kRounds * 2, caught.load());
}

}  // namespace
}  // namespace test
}  // namespace zelvo
