#include "tests/integration/facade/local_room_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zelvo {
namespace test {
namespace {

constexpr int kReadyWaitMs = 15000;

// A TCP port of the loopback that nobody listens on now.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return 0;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Whether the file at `path` gets a line starting with `prefix` before the
// wait runs out.
bool WaitForLine(const std::string& path, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kReadyWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

pid_t SpawnChild(const std::vector<std::string>& args, int stdout_fd) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  // The child: only async-signal-safe calls until exec. A test that is
  // killed (a time-out, a crash) takes its server and peers with it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent)
    _exit(127);
  if (stdout_fd >= 0)
    dup2(stdout_fd, STDOUT_FILENO);
  execve(argv[0], argv.data(), environ);
  _exit(127);
}

LocalRoomProcess::LocalRoomProcess(const std::string& program) {
  started_ = Start(program);
}

bool LocalRoomProcess::Start(const std::string& program) {
  char dir_template[] = "/tmp/zv_localroom_XXXXXX";
  if (!mkdtemp(dir_template))
    return false;
  dir_ = dir_template;
  service_port_ = FreeLoopbackPort();
  signal_port_ = FreeLoopbackPort();
  if (service_port_ == 0 || signal_port_ == 0 || service_port_ == signal_port_)
    return false;
  // Its output goes to a file of its own folder, where its ready line is
  // looked for.
  const std::string output = dir_ + "/server.log";
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0)
    return false;
  pid_ = SpawnChild({program, "--dir", dir_ + "/data", "--signal-port",
                     std::to_string(signal_port_), "--service-port",
                     std::to_string(service_port_)},
                    out);
  close(out);
  if (pid_ <= 0) {
    pid_ = -1;
    return false;
  }
  return WaitForLine(output, "signalling wss://");
}

LocalRoomProcess::~LocalRoomProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string LocalRoomProcess::service_host() const {
  return "127.0.0.1:" + std::to_string(service_port_);
}

void LocalRoomProcess::PointLibraryAtIt() const {
  setenv("ZVRTC_ROOM_SERVICE", service_host().c_str(), 1);
  setenv("ZVRTC_CA_FILE", (dir_ + "/data/ca.pem").c_str(), 1);
  // Telemetry goes to the server's endpoint, which stores it.
  setenv("ZVRTC_QOS_ENDPOINT", service_host().c_str(), 1);
}

}  // namespace test
}  // namespace zelvo
