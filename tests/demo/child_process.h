#ifndef TESTS_DEMO_CHILD_PROCESS_H_
#define TESTS_DEMO_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvdemo {
namespace test {

// A program the test starts, in a process group of its own, with its
// standard output and error collected line by line. The destructor ends the
// whole group; the program itself also ends when the test process dies.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::string& directory = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits until a line starting with `prefix` has been printed.
  bool WaitForLine(const std::string& prefix, std::chrono::seconds timeout);
  std::string Output();
  // Sends `signal` to the whole group.
  void Signal(int signal);
  // Waits for the program to end; its exit status, or -1 on time-out.
  int Wait(std::chrono::seconds timeout);

 private:
  void ReadOutput(int fd);

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::string partial_;
  bool ended_ = false;
  int status_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreeLoopbackPort();
// Whether something accepts TCP connections on 127.0.0.1:`port`.
bool PortAccepts(int port);

}  // namespace test
}  // namespace zvdemo

#endif  // TESTS_DEMO_CHILD_PROCESS_H_
