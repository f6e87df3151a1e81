/*
 * Answers STUN connectivity checks on UDP and TCP host sockets and passes other packets from the
 * selected peer to the owner. Start binds the sockets and starts one thread, whose Run loop polls,
 * reads and accepts; HandleStun validates a check, replies and picks the path that SendPacket then
 * uses. mutex_ guards credentials and selection; send_mutex_ keeps descriptors open during a send
 * and is taken first where both are held. Callbacks must be set before Start, since they are read
 * without a lock, and a stopped object cannot start again.
 */
#include "p2p/base/ice_lite_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stun/stunagent.h>
#include <stun/usages/ice.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "rtc_base/logging.h"

namespace cricket {
namespace {

// There are 64 characters and 256 is a multiple of 64, so a random byte modulo 64 gives each one
// the same chance.
constexpr char kIceChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kUfragLength = 8;
constexpr size_t kPwdLength = 24;
constexpr size_t kMaxDatagram = 65536;
// RFC 4571: each frame is preceded by its 16-bit length.
constexpr size_t kTcpFrameHeader = 2;
constexpr size_t kMaxTcpConnections = 16;
constexpr int kPollIntervalMs = 500;
// Host candidates: type preference 126, the UDP one preferred over TCP.
constexpr uint32_t kUdpHostPriority = (126u << 24) | (65535u << 8) | 255u;
constexpr uint32_t kTcpHostPriority = (126u << 24) | (32767u << 8) | 255u;

// The list ends with 0, which tells the STUN agent where to stop.
const uint16_t kKnownAttributes[] = {STUN_ATTRIBUTE_USERNAME,
                                     STUN_ATTRIBUTE_MESSAGE_INTEGRITY,
                                     STUN_ATTRIBUTE_FINGERPRINT,
                                     STUN_ATTRIBUTE_PRIORITY,
                                     STUN_ATTRIBUTE_USE_CANDIDATE,
                                     STUN_ATTRIBUTE_ICE_CONTROLLED,
                                     STUN_ATTRIBUTE_ICE_CONTROLLING,
                                     STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                     0};

// A steady clock, so that setting the system time neither ends consent early nor prolongs it.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string RandomIceString(size_t length) {
  std::string bytes(length, '\0');
  size_t filled = 0;
  // getrandom may return fewer bytes than asked for, or fail when interrupted, so this goes on
  // until the string is full.
  while (filled < length) {
    ssize_t got = getrandom(&bytes[filled], length - filled, 0);
    if (got > 0)
      filled += static_cast<size_t>(got);
  }
  std::string text;
  for (char byte : bytes)
    text += kIceChars[static_cast<unsigned char>(byte) % 64];
  return text;
}

// Compares only family, port and address: the structures also hold padding and, for IPv6, flow and
// scope fields, which a memcmp of the whole would include. A family other than AF_INET is taken as
// IPv6.
bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family)
    return false;
  if (a.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
  const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
  return x.sin6_port == y.sin6_port &&
         memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0;
}

IceCandidateAddress ToCandidate(const sockaddr_storage& address,
                                const char* protocol) {
  IceCandidateAddress out;
  out.protocol = protocol;
  // Peer reflexive: the address was learned from a check that arrived, not from a signalled
  // candidate.
  out.type = "prflx";
  char text[INET6_ADDRSTRLEN] = {0};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof(text));
    out.port = ntohs(in.sin_port);
  } else {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof(text));
    out.port = ntohs(in6.sin6_port);
  }
  out.address = text;
  return out;
}

// Fills `address` with ip:0; false for an unreadable address.
bool ParseAddress(const std::string& ip,
                  sockaddr_storage* address,
                  socklen_t* length) {
  // The port stays 0 from here, so bind lets the kernel choose a free one, which BoundPort reads
  // back.
  memset(address, 0, sizeof(*address));
  auto* in = reinterpret_cast<sockaddr_in*>(address);
  if (inet_pton(AF_INET, ip.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    *length = sizeof(sockaddr_in);
    return true;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(address);
  if (inet_pton(AF_INET6, ip.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    *length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

int BoundPort(int fd) {
  sockaddr_storage bound{};
  socklen_t length = sizeof(bound);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
    return 0;
  return bound.ss_family == AF_INET
             ? ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port)
             : ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
}

// A copy of the credentials for one check. ValidateUsername hands out a pointer into pwd, so the
// object must live until the reply has been made.
struct Validation {
  std::string ufrag;
  std::string pwd;
};

// Short-term credentials: "<our ufrag>:<theirs>" is answered with our
// password; the far end's part is never known and never needed.
bool ValidateUsername(StunAgent*,
                      StunMessage*,
                      uint8_t* username,
                      uint16_t username_length,
                      uint8_t** password,
                      size_t* password_length,
                      void* user_data) {
  auto* validation = static_cast<Validation*>(user_data);
  const std::string& ufrag = validation->ufrag;
  // The length test comes first and leaves at least one byte after the ufrag, so looking for the
  // colon stays inside the name. With the ufrag abcd, abcd:xy passes, while abcd and abcde:xy do
  // not.
  if (username_length <= ufrag.size() ||
      memcmp(username, ufrag.data(), ufrag.size()) != 0 ||
      username[ufrag.size()] != ':') {
    return false;
  }
  *password = reinterpret_cast<uint8_t*>(&validation->pwd[0]);
  *password_length = validation->pwd.size();
  return true;
}

}  // namespace

// The credentials exist from construction on, so they can be signalled before Start.
IceLiteResponder::IceLiteResponder(const IceConfig& config) : config_(config) {
  local_.ufrag = RandomIceString(kUfragLength);
  local_.pwd = RandomIceString(kPwdLength);
}

IceLiteResponder::~IceLiteResponder() {
  Stop();
}

void IceLiteResponder::SetPacketCallback(PacketCallback callback) {
  packet_callback_ = std::move(callback);
}

void IceLiteResponder::SetStateCallback(StateCallback callback) {
  state_callback_ = std::move(callback);
}

bool IceLiteResponder::Start() {
  // Stop leaves stopping_ set, which rules out a second start.
  if (thread_.joinable() || stopping_.load())
    return false;
  std::vector<std::string> addresses = config_.local_addresses;
  // With no address configured, only this host can reach the sockets.
  if (addresses.empty())
    addresses.push_back("127.0.0.1");
  // Counts every address, including one that fails to bind, and feeds the foundation and priority
  // of its candidates.
  int index = 0;
  for (const std::string& ip : addresses) {
    ++index;
    if (config_.enable_udp)
      BindUdp(ip, index);
    if (config_.enable_tcp)
      BindTcp(ip, index);
  }
  // An address that cannot be bound is skipped; it takes at least one socket to go on.
  if (sockets_.empty()) {
    RTC_LOG(LS_ERROR) << "IceLiteResponder: no socket could be bound";
    return false;
  }
  // Lets Stop end a poll at once instead of after the poll interval.
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0)
    return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool IceLiteResponder::BindUdp(const std::string& ip, int index) {
  sockaddr_storage address;
  socklen_t length;
  if (!ParseAddress(ip, &address, &length))
    return false;
  int fd =
      socket(address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return false;
  }
  auto socket = std::make_unique<Socket>();
  socket->fd = fd;
  socket->candidate.foundation = std::to_string(index);
  socket->candidate.protocol = "udp";
  socket->candidate.address = ip;
  socket->candidate.port = BoundPort(fd);
  // Each later address ranks one lower: the first gets 2130706430, the second 2130706429. The
  // first TCP candidate has 2122317822, so UDP stays well ahead.
  socket->candidate.priority = kUdpHostPriority - index;
  candidates_.push_back(socket->candidate);
  sockets_.push_back(std::move(socket));
  return true;
}

bool IceLiteResponder::BindTcp(const std::string& ip, int index) {
  sockaddr_storage address;
  socklen_t length;
  if (!ParseAddress(ip, &address, &length))
    return false;
  int fd =
      socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(fd, 8) != 0) {
    close(fd);
    return false;
  }
  auto socket = std::make_unique<Socket>();
  socket->fd = fd;
  socket->tcp = true;
  socket->listening = true;
  // The added 100 keeps TCP foundations apart from the UDP ones: the first address has 1 for UDP
  // and 101 for TCP.
  socket->candidate.foundation = std::to_string(100 + index);
  socket->candidate.protocol = "tcp";
  // Passive means that the far end opens the connection; this side only listens.
  socket->candidate.tcptype = "passive";
  socket->candidate.address = ip;
  socket->candidate.port = BoundPort(fd);
  socket->candidate.priority = kTcpHostPriority - index;
  candidates_.push_back(socket->candidate);
  sockets_.push_back(std::move(socket));
  return true;
}

// Joins the loop thread, so it must not be called from a callback running there. The sockets are
// closed after the loop has ended and under the send lock, so no send is using a descriptor at
// that moment.
void IceLiteResponder::Stop() {
  if (thread_.joinable()) {
    stopping_.store(true);
    uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof(one)) < 0) {
      // The loop also wakes on its poll interval.
    }
    thread_.join();
  }
  stopping_.store(true);
  {
    std::lock_guard<std::mutex> send_lock(send_mutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    // Makes a later SendOn return -1 before it touches a descriptor.
    closed_ = true;
    has_selection_ = false;
    for (auto& socket : sockets_)
      close(socket->fd);
    sockets_.clear();
  }
  if (wake_fd_ >= 0) {
    close(wake_fd_);
    wake_fd_ = -1;
  }
  // Stored directly, so the state callback is not told of the close. An object still in kNew stays
  // there.
  if (state_.load() != IceTransportState::kNew)
    state_.store(IceTransportState::kClosed);
}

IceParameters IceLiteResponder::local_parameters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return local_;
}

// Needs no lock once Start has returned: only binding adds to the list, and Stop leaves it as it
// is.
std::vector<IceCandidateAddress> IceLiteResponder::local_candidates() const {
  return candidates_;
}

bool IceLiteResponder::SetLocalParameters(const IceParameters& parameters) {
  // ICE asks for at least 4 characters of ufrag and 22 of password.
  if (parameters.ufrag.size() < 4 || parameters.pwd.size() < 22)
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  local_ = parameters;
  return true;
}

void IceLiteResponder::OnRemoteParametersSet() {
  if (state_.load() == IceTransportState::kNew)
    SetState(IceTransportState::kChecking);
}

// The selection is left alone, so packets keep using the old path while the far end starts checks
// with the new credentials. A check made with the old ones fails from here on.
bool IceLiteResponder::Restart() {
  std::lock_guard<std::mutex> lock(mutex_);
  local_.ufrag = RandomIceString(kUfragLength);
  local_.pwd = RandomIceString(kPwdLength);
  return true;
}

bool IceLiteResponder::writable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return has_selection_;
}

bool IceLiteResponder::GetSelectedPair(IceCandidateAddress* local,
                                       IceCandidateAddress* remote) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!has_selection_)
    return false;
  *local = selection_.local;
  *remote = ToCandidate(selection_.address, selection_.tcp ? "tcp" : "udp");
  return true;
}

int IceLiteResponder::SendPacket(const uint8_t* data, size_t size) {
  // The TCP framing has 16 bits for the length, and UDP keeps to the same limit.
  if (size == 0 || size > 0xffff)
    return -1;
  // The send lock first: no socket closes while its descriptor is in use.
  std::lock_guard<std::mutex> send_lock(send_mutex_);
  Selection selection;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!has_selection_)
      return -1;
    // Copied, so that mutex_ is free during the system call; the send lock alone keeps the
    // descriptor open.
    selection = selection_;
  }
  return SendOn(selection.fd, selection.tcp, selection.address, data, size);
}

// Callers hold send_mutex_, which keeps Stop and the loop from closing fd meanwhile.
int IceLiteResponder::SendOn(int fd,
                             bool tcp,
                             const sockaddr_storage& to,
                             const uint8_t* data,
                             size_t size) {
  if (closed_)
    return -1;
  if (!tcp) {
    const socklen_t length =
        to.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    ssize_t sent = sendto(fd, data, size, MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&to), length);
    return sent < 0 ? -1 : static_cast<int>(sent);
  }
  // A frame that does not fit the socket buffer whole is dropped, like a
  // datagram: a partial frame would break the framing for good.
  uint8_t frame[kTcpFrameHeader + 0xffff];
  // The length goes out high byte first: 300 becomes 1 and 44.
  frame[0] = static_cast<uint8_t>(size >> 8);
  frame[1] = static_cast<uint8_t>(size);
  memcpy(frame + kTcpFrameHeader, data, size);
  ssize_t sent =
      send(fd, frame, size + kTcpFrameHeader, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent != static_cast<ssize_t>(size + kTcpFrameHeader)) {
    // Shut down rather than closed, because the loop still polls this descriptor; ReadTcp then
    // sees the end of the stream and the loop closes it. If nothing was sent, the framing is
    // intact and the connection stays.
    if (sent > 0)
      shutdown(fd, SHUT_RDWR);
    return -1;
  }
  return static_cast<int>(size);
}

// While this thread runs, it alone changes sockets_, so it can read the list without a lock.
void IceLiteResponder::Run() {
  pthread_setname_np(pthread_self(), "IceLoop");
  std::vector<pollfd> fds;
  while (!stopping_.load()) {
    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    for (auto& socket : sockets_)
      fds.push_back({socket->fd, POLLIN, 0});
    // A poll interrupted by a signal only leads to another look at stopping_.
    if (poll(fds.data(), fds.size(), kPollIntervalMs) < 0)
      continue;
    // Runs after a poll timeout too, so lost consent is noticed even when no packets come.
    CheckConsent();
    // Accepting appends to sockets_; closing removes: walk a snapshot.
    std::vector<Socket*> ready;
    // Entry 0 is the wake-up descriptor, so entry i belongs to socket i - 1. This holds only
    // because nothing has been accepted or closed since fds was filled.
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents != 0)
        ready.push_back(sockets_[i - 1].get());
    }
    // Closing waits until the walk is over, so the pointers in ready stay valid.
    std::vector<Socket*> closed;
    for (Socket* socket : ready) {
      if (!socket->tcp)
        ReadUdp(socket);
      else if (socket->listening)
        AcceptTcp(*socket);
      else if (!ReadTcp(socket))
        closed.push_back(socket);
    }
    for (Socket* socket : closed) {
      std::lock_guard<std::mutex> send_lock(send_mutex_);
      std::lock_guard<std::mutex> lock(mutex_);
      // The selection goes before the descriptor: the kernel may give the same number to the next
      // connection, and sends would then go there.
      if (has_selection_ && selection_.fd == socket->fd)
        has_selection_ = false;
      close(socket->fd);
      for (auto it = sockets_.begin(); it != sockets_.end(); ++it) {
        if (it->get() == socket) {
          sockets_.erase(it);
          break;
        }
      }
    }
  }
}

void IceLiteResponder::ReadUdp(Socket* socket) {
  uint8_t buffer[kMaxDatagram];
  // At most 64 datagrams in a row, so a busy socket cannot keep the others or a stop waiting. poll
  // reports at once whatever is left.
  for (int i = 0; i < 64; ++i) {
    sockaddr_storage from{};
    socklen_t length = sizeof(from);
    ssize_t got = recvfrom(socket->fd, buffer, sizeof(buffer), 0,
                           reinterpret_cast<sockaddr*>(&from), &length);
    if (got <= 0)
      return;
    HandleDatagram(*socket, from, buffer, static_cast<size_t>(got));
  }
}

void IceLiteResponder::AcceptTcp(const Socket& listener) {
  sockaddr_storage from{};
  socklen_t length = sizeof(from);
  int fd = accept4(listener.fd, reinterpret_cast<sockaddr*>(&from), &length,
                   SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0)
    return;
  // Only accepted connections count towards the limit, not the listeners.
  size_t connections = 0;
  for (const auto& socket : sockets_)
    connections += socket->tcp && !socket->listening;
  // Accepted first and then closed, since a connection left in the queue would make every poll
  // return at once.
  if (connections >= kMaxTcpConnections) {
    close(fd);
    return;
  }
  auto socket = std::make_unique<Socket>();
  socket->fd = fd;
  socket->tcp = true;
  // The connection takes the listener's candidate, which GetSelectedPair later reports as the
  // local side.
  socket->candidate = listener.candidate;
  // Kept because recv on a connection does not tell the sender's address, which HandleDatagram
  // needs.
  socket->peer = from;
  sockets_.push_back(std::move(socket));
}

// False tells the loop to close the connection: the far end has ended it or reading failed. Having
// nothing to read just now is no failure.
bool IceLiteResponder::ReadTcp(Socket* socket) {
  uint8_t buffer[kMaxDatagram];
  ssize_t got = recv(socket->fd, buffer, sizeof(buffer), 0);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
    return false;
  if (got < 0)
    return true;
  socket->inbox.append(reinterpret_cast<const char*>(buffer),
                       static_cast<size_t>(got));
  // Offset of the first byte not yet handled. With the bytes 0, 3, a, b, c, 0 one frame of three
  // bytes is handed on, at becomes 5, and the last byte waits for the rest of its header.
  size_t at = 0;
  while (socket->inbox.size() - at >= kTcpFrameHeader) {
    const auto* head =
        reinterpret_cast<const uint8_t*>(socket->inbox.data() + at);
    const size_t length = (static_cast<size_t>(head[0]) << 8) | head[1];
    if (socket->inbox.size() - at - kTcpFrameHeader < length)
      break;
    HandleDatagram(*socket, socket->peer, head + kTcpFrameHeader, length);
    at += kTcpFrameHeader + length;
  }
  // Erased once after the loop, since head points into the inbox until then. What remains is less
  // than one whole frame, so the inbox does not grow from pass to pass.
  socket->inbox.erase(0, at);
  return true;
}

void IceLiteResponder::HandleDatagram(const Socket& socket,
                                      const sockaddr_storage& from,
                                      const uint8_t* data,
                                      size_t size) {
  if (HandleStun(socket, from, data, size))
    return;
  // Media only from the address our checks selected: anyone else has not
  // shown that it knows our password.
  if (!IsSelected(socket, from))
    return;
  // Runs on the loop thread with no lock held, so the owner may send from here. The data lies in
  // the reader's buffer and is valid only during the call.
  if (packet_callback_)
    packet_callback_(data, size);
}

bool IceLiteResponder::IsSelected(const Socket& socket,
                                  const sockaddr_storage& from) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return has_selection_ && selection_.fd == socket.fd &&
         SameAddress(selection_.address, from);
}

// True means the bytes are used up. That includes a STUN message that fails validation: it gets no
// answer and does not reach the packet callback.
bool IceLiteResponder::HandleStun(const Socket& socket,
                                  const sockaddr_storage& from,
                                  const uint8_t* data,
                                  size_t size) {
  // RFC 7983: STUN begins with 0..3; anything else is for the owner.
  if (size < 20 || data[0] > 3)
    return false;
  // The length given in the STUN header has to match the received size exactly.
  if (stun_message_validate_buffer_length(data, size, true) !=
      static_cast<int>(size)) {
    return true;
  }
  // Copied under the lock, so that a Restart during the check cannot change the password while the
  // agent uses it.
  Validation validation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    validation.ufrag = local_.ufrag;
    validation.pwd = local_.pwd;
  }
  StunAgent agent;
  stun_agent_init(
      &agent, kKnownAttributes, STUN_COMPATIBILITY_RFC5389,
      static_cast<StunAgentUsageFlags>(STUN_AGENT_USAGE_SHORT_TERM_CREDENTIALS |
                                       STUN_AGENT_USAGE_USE_FINGERPRINT));
  StunMessage request;
  if (stun_agent_validate(&agent, &request, data, size, &ValidateUsername,
                          &validation) != STUN_VALIDATION_SUCCESS ||
      stun_message_get_class(&request) != STUN_REQUEST) {
    return true;
  }
  uint8_t reply[1024];
  size_t reply_length = sizeof(reply);
  StunMessage response;
  // A lite agent takes the controlled role and leaves nomination to the far end.
  bool controlling = false;
  const StunUsageIceReturn result = stun_usage_ice_conncheck_create_reply(
      &agent, &request, &response, reply, &reply_length, &from, sizeof(from),
      &controlling, 0, STUN_USAGE_ICE_COMPATIBILITY_RFC5245);
  // A role conflict has a reply as well. It is sent below, but the check then selects no path.
  if (result != STUN_USAGE_ICE_RETURN_SUCCESS &&
      result != STUN_USAGE_ICE_RETURN_ROLE_CONFLICT) {
    return true;
  }
  {
    std::lock_guard<std::mutex> send_lock(send_mutex_);
    SendOn(socket.fd, socket.tcp, from, reply, reply_length);
  }
  if (result != STUN_USAGE_ICE_RETURN_SUCCESS)
    return true;
  const bool nominated = stun_usage_ice_conncheck_use_candidate(&request);
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_check_ms_ = NowMs();
    // The first valid check gives a path at once; a nomination moves it.
    if (!has_selection_ || nominated) {
      // Worked out before the selection is overwritten, since it compares the new path with the
      // old one.
      changed = !has_selection_ || selection_.fd != socket.fd ||
                !SameAddress(selection_.address, from);
      has_selection_ = true;
      selection_.fd = socket.fd;
      selection_.tcp = socket.tcp;
      selection_.address = from;
      selection_.local = socket.candidate;
    }
  }
  // Called after mutex_ is released: the state callback may ask writable or GetSelectedPair, which
  // take that lock themselves.
  if (changed || state_.load() != IceTransportState::kConnected)
    SetState(IceTransportState::kConnected);
  return true;
}

void IceLiteResponder::CheckConsent() {
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a loss the next valid check selects a path again, even without a nomination, and
    // brings the state back to connected.
    lost = has_selection_ && NowMs() - last_check_ms_ > kConsentTimeoutMs;
    if (lost)
      has_selection_ = false;
  }
  if (lost)
    SetState(IceTransportState::kDisconnected);
}

void IceLiteResponder::SetState(IceTransportState state) {
  // Exchanging reads and writes the state in one step, so setting the same state twice calls back
  // once. The callback runs on the loop thread or on the one that calls OnRemoteParametersSet.
  if (state_.exchange(state) == state)
    return;
  if (state_callback_)
    state_callback_(state);
}

}  // namespace cricket
