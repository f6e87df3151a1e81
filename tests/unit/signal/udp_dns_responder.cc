/*
 * Answers DNS queries on loopback from a background thread, with the replies chosen by a callback
 * the test supplies. The constructor binds two UDP sockets and then starts the thread, which polls
 * the first one, stores each query and sends back whatever datagrams the callback returns. The
 * static builders assemble reply bytes from a received query, so a callback can put together a
 * valid answer or a deliberately odd one.
 */
#include "tests/unit/signal/udp_dns_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvo {
namespace test {

namespace {

// The port is left at 0, so the system picks a free one, and getsockname reads back which it was.
// This lets several responders run side by side.
int BindLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (port)
    *port = ntohs(address.sin_port);
  return fd;
}

// DNS numbers are big-endian: 0x8180 is written as 0x81, 0x80.
void AppendU16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value));
}

}  // namespace

UdpDnsResponder::UdpDnsResponder(Reply reply) : reply_(std::move(reply)) {
  socket_ = BindLoopback(&port_);
  other_socket_ = BindLoopback(nullptr);
  // Started last, so the sockets and port_ are set before the thread can use them.
  thread_ = std::thread(&UdpDnsResponder::Run, this);
}

UdpDnsResponder::~UdpDnsResponder() {
  stop_ = true;
  // The join comes before the closes, so the thread never polls a closed descriptor.
  thread_.join();
  close(socket_);
  close(other_socket_);
}

std::string UdpDnsResponder::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::vector<uint8_t>> UdpDnsResponder::queries() const {
  std::lock_guard<std::mutex> lock(lock_);
  return queries_;
}

void UdpDnsResponder::Run() {
  while (!stop_) {
    pollfd fd = {socket_, POLLIN, 0};
    // The 20 ms timeout bounds how long the loop takes to notice stop_ when no query comes in.
    if (poll(&fd, 1, 20) <= 0)
      continue;
    uint8_t buffer[2048];
    sockaddr_in from = {};
    socklen_t from_length = sizeof(from);
    ssize_t n = recvfrom(socket_, buffer, sizeof(buffer), 0,
                         reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n <= 0)
      continue;
    std::vector<uint8_t> query(buffer, buffer + n);
    {
      // The query is stored before any reply goes out, so a client that has its answer will find
      // the query in queries(). The lock is released before the callback runs, which may therefore
      // call queries() itself.
      std::lock_guard<std::mutex> lock(lock_);
      queries_.push_back(query);
    }
    for (const Datagram& datagram : reply_(query)) {
      int out = datagram.from_other_port ? other_socket_ : socket_;
      sendto(out, datagram.bytes.data(), datagram.bytes.size(), 0,
             reinterpret_cast<sockaddr*>(&from), from_length);
    }
  }
}

std::vector<uint8_t> UdpDnsResponder::Header(const std::vector<uint8_t>& query,
                                             uint16_t flags,
                                             uint16_t answer_count) {
  // The id is copied from the query, since a resolver client matches replies by it.
  std::vector<uint8_t> out = {query[0], query[1]};
  AppendU16(&out, flags);
  AppendU16(&out, 1);
  AppendU16(&out, answer_count);
  AppendU16(&out, 0);
  AppendU16(&out, 0);
  return out;
}

std::vector<uint8_t> UdpDnsResponder::Question(
    const std::vector<uint8_t>& query) {
  // Copies everything after the 12-byte header, so it expects a query that ends with its question.
  return std::vector<uint8_t>(query.begin() + 12, query.end());
}

// Each label is preceded by its length and a zero byte ends the name: a.bc becomes 1 a 2 b c 0.
std::vector<uint8_t> UdpDnsResponder::EncodeName(const std::string& name) {
  std::vector<uint8_t> out;
  size_t start = 0;
  while (start < name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string::npos)
      dot = name.size();
    out.push_back(static_cast<uint8_t>(dot - start));
    out.insert(out.end(), name.begin() + start, name.begin() + dot);
    start = dot + 1;
  }
  out.push_back(0);
  return out;
}

std::vector<uint8_t> UdpDnsResponder::Record(const std::vector<uint8_t>& owner,
                                             uint16_t type,
                                             const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = owner;
  AppendU16(&out, type);
  AppendU16(&out, 1);
  // A time to live of 60 seconds, as four big-endian bytes.
  out.insert(out.end(), {0, 0, 0, 60});
  AppendU16(&out, static_cast<uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> UdpDnsResponder::Answer(
    const std::vector<uint8_t>& query,
    const std::vector<std::vector<uint8_t>>& records,
    uint16_t flags) {
  std::vector<uint8_t> out =
      Header(query, flags, static_cast<uint16_t>(records.size()));
  std::vector<uint8_t> question = Question(query);
  out.insert(out.end(), question.begin(), question.end());
  for (const auto& record : records)
    out.insert(out.end(), record.begin(), record.end());
  return out;
}

std::vector<uint8_t> UdpDnsResponder::PointerToQuestion() {
  // The two top bits of 0xC0 mark a compression pointer, and 12 is the offset just past the
  // header, where the question's name begins.
  return {0xC0, 12};
}

std::string UdpDnsResponder::QuestionName(const std::vector<uint8_t>& query) {
  std::string name;
  size_t pos = 12;
  while (pos < query.size() && query[pos] != 0) {
    size_t length = query[pos];
    if (!name.empty())
      name += ".";
    name.append(reinterpret_cast<const char*>(&query[pos + 1]), length);
    pos += 1 + length;
  }
  return name;
}

}  // namespace test
}  // namespace zelvo
