/*
 * Starts a program for a test, gathers what it prints and ends it afterwards. The constructor
 * forks and hands the read end of a pipe to a reader thread, which splits the output into lines
 * under mutex_ and wakes WaitForLine. Signals go to the program's whole process group, while Wait
 * polls for the program itself and keeps its status. The two port helpers at the end are
 * independent of the class.
 */
#include "tests/demo/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace zvdemo {
namespace test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::string& directory) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test process however that ends (a time-out, a crash).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, the death signal would never come; a changed
    // parent ID reveals that.
    if (getppid() != parent)
      _exit(125);
    setpgid(0, 0);
    // The copies made by dup2 lack close-on-exec, so they outlast execvp while both original pipe
    // ends close there.
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    if (!directory.empty() && chdir(directory.c_str()) != 0)
      _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The reader sees end of file only once every write end is closed, so the parent must drop its
  // own.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  // Set on both sides of the fork, so the group exists whichever process runs first and a later
  // kill(-pid_) finds it.
  setpgid(pid_, pid_);
  reader_ = std::thread([this, fd = fds[0]] { ReadOutput(fd); });
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && Wait(std::chrono::seconds(0)) == -1) {
    Signal(SIGTERM);
    if (Wait(std::chrono::seconds(10)) == -1) {
      Signal(SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  // Whatever the program left in its group goes too.
  if (pid_ > 0)
    kill(-pid_, SIGKILL);
  // The reader returns only at end of file, which is why the group, with the write ends it
  // inherited, is killed first.
  if (reader_.joinable())
    reader_.join();
}

void ChildProcess::ReadOutput(int fd) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    partial_.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = partial_.find('\n')) != std::string::npos) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    changed_.notify_all();
  }
  close(fd);
}

bool ChildProcess::WaitForLine(const std::string& prefix,
                               std::chrono::seconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    for (const std::string& line : lines_) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return true;
    }
    return false;
  });
}

std::string ChildProcess::Output() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (const std::string& line : lines_)
    text += line + "\n";
  return text + partial_;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0)
    kill(-pid_, signal);
}

int ChildProcess::Wait(std::chrono::seconds timeout) {
  if (pid_ <= 0)
    return -1;
  if (ended_)
    return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ended_ = true;
      // A death by signal maps to 128 plus its number: SIGTERM (15) gives 143.
      status_ =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return -1;
    // Child ends are not waitable on a condition; look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  // The address carries port 0, so the kernel picks a free one; on failure the result stays 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool PortAccepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool accepted =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return accepted;
}

}  // namespace test
}  // namespace zvdemo
