/*
 * Forwards UDP datagrams between two loopback sockets on one background thread, asking a rule
 * about each before it leaves by the opposite socket. RouteThrough rewrites a description so that
 * its reader sends to the relay, and hands back the port it replaced. The caller must then set
 * that port on the relay, which discards datagrams for a peer whose port is still 0.
 */
#include "tests/integration/media/lossy_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <vector>

namespace webrtc {
namespace test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. On failure
// `*port` keeps its value.
int BindLoopback(int* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof(address);
  if (fd < 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0)
      close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

LossyRelay::LossyRelay(Rule rule) : rule_(std::move(rule)) {
  socket_facing_a_ = BindLoopback(&port_facing_a_);
  socket_facing_b_ = BindLoopback(&port_facing_b_);
  // Started last, because Run copies both descriptors into its poll set once. The rule runs on
  // this thread.
  thread_ = std::thread([this] { Run(); });
}

LossyRelay::~LossyRelay() {
  stop_.store(true);
  // Joined before the sockets are closed, since Run may still be polling or sending on them.
  thread_.join();
  if (socket_facing_a_ >= 0)
    close(socket_facing_a_);
  if (socket_facing_b_ >= 0)
    close(socket_facing_b_);
}

void LossyRelay::Run() {
  std::vector<uint8_t> buffer(65536);
  pollfd fds[2] = {{socket_facing_a_, POLLIN, 0},
                   {socket_facing_b_, POLLIN, 0}};
  while (!stop_.load()) {
    // A short wait, so that the destructor is not kept waiting.
    if (poll(fds, 2, 20) <= 0)
      continue;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & POLLIN))
        continue;
      const ssize_t size = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
      if (size <= 0)
        continue;
      // What comes in facing A goes out facing B, to B, and back.
      const bool to_b = i == 0;
      // Asked before the port check, so a rule also sees, and may count, datagrams that then have
      // nowhere to go.
      if (rule_ && rule_(buffer.data(), static_cast<size_t>(size), to_b))
        continue;
      const int port = to_b ? port_b_.load() : port_a_.load();
      if (port == 0)
        continue;  // that peer has not said where it is yet
      const sockaddr_in to = Loopback(port);
      // Leaves by the far socket, so its source port is the one the recipient was told belongs to
      // the other peer.
      sendto(to_b ? socket_facing_b_ : socket_facing_a_, buffer.data(),
             static_cast<size_t>(size), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
  }
}

std::string LossyRelay::RouteThrough(const std::string& sdp,
                                     int port,
                                     int* real_port) {
  *real_port = 0;
  std::istringstream in(sdp);
  std::string out, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("a=candidate:", 0) == 0) {
      // foundation component protocol priority address port "typ" type
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string field; fields >> field;)
        f.push_back(field);
      if (f.size() < 8 || f[2] != "udp" || f[4] != "127.0.0.1")
        continue;
      if (*real_port == 0)
        *real_port = std::stoi(f[5]);
      f[5] = std::to_string(port);
      line.clear();
      for (const std::string& field : f)
        line += (line.empty() ? "" : " ") + field;
    }
    out += line + "\r\n";
  }
  return out;
}

}  // namespace test
}  // namespace webrtc
