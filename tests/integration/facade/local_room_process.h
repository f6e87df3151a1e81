#ifndef TESTS_INTEGRATION_FACADE_LOCAL_ROOM_PROCESS_H_
#define TESTS_INTEGRATION_FACADE_LOCAL_ROOM_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace zelvo {
namespace test {

// Starts `args` (the program first) as a child that ends when this process
// ends, however it ends, with its standard output on `stdout_fd` (-1 keeps
// it). The child's pid, or -1.
pid_t SpawnChild(const std::vector<std::string>& args, int stdout_fd);

// The zvrtc-localroom program in a process of its own, on free loopback
// ports with a data folder of its own, as an application would run it. The
// library under test is then the only copy of the media kit in the test's
// process. PointLibraryAtIt() sets the library's settings (read once per
// process).
class LocalRoomProcess {
 public:
  explicit LocalRoomProcess(const std::string& program);
  ~LocalRoomProcess();
  LocalRoomProcess(const LocalRoomProcess&) = delete;
  LocalRoomProcess& operator=(const LocalRoomProcess&) = delete;

  // Whether the server answered its start with its ready line.
  bool started() const { return started_; }
  void PointLibraryAtIt() const;
  // "127.0.0.1:port" of the room service (HTTPS).
  std::string service_host() const;

 private:
  bool Start(const std::string& program);

  std::string dir_;
  int service_port_ = 0;
  int signal_port_ = 0;
  pid_t pid_ = -1;
  bool started_ = false;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_INTEGRATION_FACADE_LOCAL_ROOM_PROCESS_H_
