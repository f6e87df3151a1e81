#include "tests/integration/facade/local_room_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// Reads `fd` until a line starting with `prefix` came, the stream ended or
// the wait ran out.
bool WaitForLine(int fd, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kReadyWaitMs);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry = {fd, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0)
      continue;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0)
      return false;
    text.append(buffer, got);
    for (size_t start = 0, end;
         (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      if (text.compare(start, prefix.size(), prefix) == 0)
        return true;
    }
  }
  return false;
}

}  // namespace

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
  int out[2];
  if (pipe(out) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {program,
                                   "--dir",
                                   dir_ + "/data",
                                   "--signal-port",
                                   std::to_string(signal_port_),
                                   "--service-port",
                                   std::to_string(service_port_)};
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr,
                                  argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(out[0]);
    return false;
  }
  const bool ready = WaitForLine(out[0], "signalling wss://");
  // The server's later output is not read: it goes nowhere.
  close(out[0]);
  return ready;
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
