// The kit's X connections on an Xvfb server: opened and closed on several
// threads at once, each using an extension with events while the others come
// and go.

#include <thread>
#include <vector>

// Before Xlib, whose macros (None, Bool) would break it.
#include "gtest/gtest.h"
#include "tests/gui/xvfb_environment.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "modules/desktop_capture/linux/x_display_opener.h"

namespace zelvo {
namespace test {
namespace {

using webrtc::XDisplayOpener;

const auto* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

// A renderer or capturer replaced on one thread while another prepares: the
// close of one connection meets the first MIT-SHM use of another, which is
// where libXext's shared list of connections was freed under the other
// thread and the heap corrupted.
TEST(XDisplayOpenerTest, ConnectionsComeAndGoOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 3;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int round = 0; round < kRounds; ++round) {
        Display* display = XDisplayOpener::Open(nullptr);
        ASSERT_NE(nullptr, display);
        EXPECT_TRUE(XShmQueryExtension(display));
        XCloseDisplay(display);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace
}  // namespace test
}  // namespace zelvo
