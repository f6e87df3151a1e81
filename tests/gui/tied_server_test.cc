// The servers that test programs start die with a program that crashes
// before its fixtures' destructors run.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "gtest/gtest.h"
#include "tests/fixtures/pulse_daemon.h"
#include "tests/fixtures/xvfb_display.h"

namespace zvtest {
namespace {

// Runs `start` in a child process, which writes the pid of the server it
// started to a pipe and then aborts; returns that pid, or -1.
pid_t ServerOfACrashedProgram(const std::function<pid_t()>& start) {
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t program = fork();
  if (program == 0) {
    close(fds[0]);
    const pid_t server = start();
    if (write(fds[1], &server, sizeof(server)) != sizeof(server))
      _exit(1);
    abort();
  }
  close(fds[1]);
  pid_t server = -1;
  if (read(fds[0], &server, sizeof(server)) != sizeof(server))
    server = -1;
  close(fds[0]);
  int status = 0;
  waitpid(program, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  return server;
}

// The orphaned servers are handed to this process, which can wait for them.
class TiedServerTest : public ::testing::Test {
 protected:
  TiedServerTest() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~TiedServerTest() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // The server ended on SIGTERM (as it should) or exited after it; blocks
  // until it has ended.
  static void ExpectEnds(pid_t server) {
    ASSERT_GT(server, 0);
    int status = 0;
    ASSERT_EQ(server, waitpid(server, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM));
  }
};

TEST_F(TiedServerTest, XvfbEndsWithItsProgram) {
  const pid_t server = ServerOfACrashedProgram([] {
    auto* display = new XvfbDisplay();
    return display->running() ? display->pid() : -1;
  });
  ExpectEnds(server);
}

TEST_F(TiedServerTest, PulseAudioEndsWithItsProgram) {
  const pid_t server = ServerOfACrashedProgram([] {
    auto* daemon = new PulseDaemon();
    return daemon->running() ? daemon->pid() : -1;
  });
  ExpectEnds(server);
}

}  // namespace
}  // namespace zvtest
