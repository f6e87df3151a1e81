// `make demo` as a user runs it, under an Xvfb of its own: its window
// appears with the other client's video moving in a render window, and
// closing the demo stops the local room server and the other client.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/demo/child_process.h"
#include "tests/demo/x11_probe.h"
#include "tests/fixtures/xvfb_display.h"

namespace zvdemo {
namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// Looks for `condition` every 50 ms until `timeout`: the windows and pixels
// are another program's, so there is nothing to be woken by.
bool PollUntil(const std::function<bool()>& condition,
               std::chrono::seconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MakeDemoTest, OpensJoinedWithRemoteVideoAndStopsEverythingOnClose) {
  zvtest::XvfbDisplay xvfb("1920x1080x24");
  ASSERT_TRUE(xvfb.running());
  char folder[] = "/tmp/zvdemo_make_XXXXXX";
  const std::string dir = mkdtemp(folder);
  const int service_port = FreeLoopbackPort();
  const int signal_port = FreeLoopbackPort();
  setenv("DEMO_SERVICE_PORT", std::to_string(service_port).c_str(), 1);
  setenv("DEMO_SIGNAL_PORT", std::to_string(signal_port).c_str(), 1);
  setenv("DEMO_DIR", dir.c_str(), 1);
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);

  ChildProcess make({"make", "-s", "-C", ZV_SOURCE_DIR, "demo",
                     "BUILD_DIR=" ZV_BUILD_DIR, "JOBS=4"});
  ASSERT_TRUE(make.started());
  X11Probe probe;
  ASSERT_TRUE(probe.connected());
  unsigned long dialog = 0;
  ASSERT_TRUE(
      PollUntil([&] { return (dialog = probe.FindWindow("测试 Demo2")) != 0; },
                std::chrono::seconds(120)))
      << make.Output();
  unsigned long remote = 0;
  ASSERT_TRUE(
      PollUntil([&] { return (remote = probe.FindWindow("peer_")) != 0; },
                std::chrono::seconds(60)))
      << make.Output() << ReadWhole(dir + "/peer.log");

  int width = 0, height = 0;
  std::vector<uint8_t> first, second;
  EXPECT_TRUE(PollUntil(
      [&] {
        if (first.empty() || LitShare(first) < 0.5) {
          first = probe.Grab(remote, &width, &height);
          return false;
        }
        second = probe.Grab(remote, &width, &height);
        return LitShare(second) > 0.5 && ChangedShare(first, second) > 0.002;
      },
      std::chrono::seconds(30)))
      << "lit " << LitShare(first) << " " << LitShare(second) << ", changed "
      << ChangedShare(first, second);

  probe.RequestClose(dialog);
  EXPECT_EQ(make.Wait(std::chrono::seconds(60)), 0) << make.Output();
  EXPECT_FALSE(PortAccepts(service_port));
  EXPECT_NE(ReadWhole(dir + "/peer.log").find("peer: left"), std::string::npos)
      << ReadWhole(dir + "/peer.log");
  const std::string command = "rm -rf '" + dir + "'";
  EXPECT_EQ(system(command.c_str()), 0);
}

// What `make demo` runs after its build, without a display.
TEST(MakeDemoTest, WithoutADisplaySaysSoInOneLineAndFails) {
  ChildProcess run({"env", "-u", "DISPLAY", ZV_SOURCE_DIR "/scripts/run-demo",
                    ZV_BUILD_DIR});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 1);
  const std::string output = run.Output();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("display"), std::string::npos) << output;
}

}  // namespace
}  // namespace test
}  // namespace zvdemo
