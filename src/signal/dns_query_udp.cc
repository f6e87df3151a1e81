/*
 * Asks a resolver for a host's IPv4 address with a hand-built datagram and picks the matching
 * reply out of whatever reaches the socket. Query parses the resolver text, encodes the question
 * with BuildQuery, sends it, then loops over poll and recvfrom until a verdict or the time limit.
 * ParseAnswer holds each datagram against the sent bytes, so the query buffer must stay unchanged
 * during the wait. Datagrams that do not match keep the loop going; a matching reply ends it, even
 * when it brings no address.
 */
#include "src/signal/dns_query_udp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace zelvo {

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kMaxLabelBytes = 63;
constexpr size_t kMaxNameBytes = 254;
// Includes the dot DecodeName appends after each label, so a decoded name has at most 127
// characters.
constexpr size_t kMaxDecodedName = 128;
constexpr uint16_t kFlagsQuery = 0x0100;
// 0x8180 & 0xFB7F gives 0x8100 and passes. The truncation bit 0x0200 and the low four result bits
// stay in the mask, so 0x8183 becomes 0x8103 and is refused.
constexpr uint16_t kFlagsMask = 0xFB7F;  // Ignores AA and RA.
constexpr uint16_t kFlagsAnswer = 0x8100;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kClassIn = 1;
constexpr int kWaitSliceMs = 100;

// Big-endian, with no bounds check: the caller makes sure that offset + 1 lies inside `data`.
uint16_t ReadU16(rtc::ArrayView<const uint8_t> data, size_t offset) {
  return static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
}

void AppendU16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value & 0xFF));
}

// Decodes the name at `*offset`, following compression pointers. Each pointer
// must lead to an earlier position than the pointer itself, so a chain always
// ends. On success `*offset` is just past the name in its own place.
bool DecodeName(rtc::ArrayView<const uint8_t> data,
                size_t* offset,
                std::string* name) {
  size_t pos = *offset;
  bool jumped = false;
  std::string text;
  while (true) {
    if (pos >= data.size())
      return false;
    uint8_t length = data[pos];
    if (length == 0) {
      if (!jumped)
        *offset = pos + 1;
      break;
    }
    // A byte below 64 is a label length; from 64 on it starts a two-byte pointer whose low 14 bits
    // count from the datagram start: C0 0C leads to 12, just past the header.
    if (length >= 64) {
      if (pos + 1 >= data.size())
        return false;
      size_t target = ReadU16(data, pos) & 0x3FFF;
      if (target >= pos)
        return false;
      // Only the first jump sets the caller's offset, because the record goes on right after that
      // pointer, wherever the rest of the name lies.
      if (!jumped)
        *offset = pos + 2;
      jumped = true;
      pos = target;
      continue;
    }
    if (pos + 1 + length > data.size())
      return false;
    text.append(reinterpret_cast<const char*>(&data[pos + 1]), length);
    text.push_back('.');
    // Also bounds the loop: a pointer may lead back to a label that runs forward into the same
    // pointer, and each such lap adds text until this limit is passed.
    if (text.size() > kMaxDecodedName)
      return false;
    pos += 1 + length;
  }
  if (!text.empty())
    text.pop_back();
  *name = std::move(text);
  return true;
}

char AsciiLower(uint8_t c) {
  return static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

// The answer must repeat our single question (name, type, class); names
// compare without regard to ASCII case, as resolvers may change it.
bool QuestionMatches(rtc::ArrayView<const uint8_t> query,
                     rtc::ArrayView<const uint8_t> datagram,
                     size_t* end) {
  size_t question_bytes = query.size() - kHeaderBytes;
  if (ReadU16(datagram, 4) != 1 ||
      datagram.size() < kHeaderBytes + question_bytes) {
    return false;
  }
  // Lowercasing also runs over the query's length, type and class bytes but cannot change them:
  // lengths are at most 63, below 'A' (65), and the others are 0 or 1.
  for (size_t i = kHeaderBytes; i < query.size(); ++i) {
    if (AsciiLower(query[i]) != AsciiLower(datagram[i]))
      return false;
  }
  *end = query.size();
  return true;
}

bool ParseResolver(const std::string& resolver, sockaddr_in* address) {
  std::string host = resolver;
  int port = DnsQueryUdp::kDefaultPort;
  size_t colon = resolver.find(':');
  if (colon != std::string::npos) {
    host = resolver.substr(0, colon);
    std::string port_text = resolver.substr(colon + 1);
    char* end = nullptr;
    long value = std::strtol(port_text.c_str(), &end, 10);
    // The number must reach the end of the text: "5353" passes, while "53x", "0", "70000" and a
    // colon with nothing after it are refused.
    if (port_text.empty() || *end != '\0' || value <= 0 || value > 65535)
      return false;
    port = static_cast<int>(value);
  }
  *address = {};
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<uint16_t>(port));
  return inet_pton(AF_INET, host.c_str(), &address->sin_addr) == 1;
}

uint16_t RandomQueryId() {
  uint16_t id = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&id), sizeof(id)) != 1) {
    // The pool cannot fail on Linux after start-up; fall back to the clock
    // rather than sending a fixed id.
    id = static_cast<uint16_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return id;
}

// Steady clock, so setting the system time neither shortens nor stretches a wait.
int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

DnsQueryUdp::DnsQueryUdp() {
  // Non-blocking, so recvfrom cannot hang when poll reported data that is gone. On failure the
  // descriptor is -1 and Query refuses to run.
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

DnsQueryUdp::~DnsQueryUdp() {
  if (socket_ >= 0)
    close(socket_);
}

bool DnsQueryUdp::BuildQuery(uint16_t id,
                             const std::string& host,
                             std::vector<uint8_t>* datagram) {
  std::vector<uint8_t> name;
  size_t start = 0;
  // The pass with start == size comes after a trailing dot or for an empty host; it finds length 0
  // and adds nothing, so "a.b." encodes like "a.b".
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    if (dot == std::string::npos)
      dot = host.size();
    size_t length = dot - start;
    // A longer label cannot be encoded: its length byte would read as a compression pointer.
    if (length > kMaxLabelBytes)
      return false;
    if (length > 0) {
      name.push_back(static_cast<uint8_t>(length));
      name.insert(name.end(), host.begin() + start, host.begin() + dot);
    }
    start = dot + 1;
  }
  if (name.empty() || name.size() > kMaxNameBytes)
    return false;

  datagram->clear();
  // The id is compared byte for byte, so its byte order does not matter.
  datagram->push_back(static_cast<uint8_t>(id & 0xFF));
  datagram->push_back(static_cast<uint8_t>(id >> 8));
  AppendU16(datagram, kFlagsQuery);
  // Section counts: one question, then no answer, authority or additional records.
  AppendU16(datagram, 1);
  AppendU16(datagram, 0);
  AppendU16(datagram, 0);
  AppendU16(datagram, 0);
  datagram->insert(datagram->end(), name.begin(), name.end());
  datagram->push_back(0);
  AppendU16(datagram, kTypeA);
  AppendU16(datagram, kClassIn);
  return true;
}

DnsQueryUdp::Verdict DnsQueryUdp::ParseAnswer(
    rtc::ArrayView<const uint8_t> query,
    rtc::ArrayView<const uint8_t> datagram,
    Answer* answer) {
  // The sizes are tested first because the reads after them are unchecked; QuestionMatches relies
  // on this test too.
  if (query.size() <= kHeaderBytes || datagram.size() < kHeaderBytes ||
      datagram[0] != query[0] || datagram[1] != query[1] ||
      (ReadU16(datagram, 2) & kFlagsMask) != kFlagsAnswer) {
    return Verdict::kNotAnAnswer;
  }
  uint16_t answer_count = ReadU16(datagram, 6);
  size_t pos = 0;
  if (answer_count == 0 || !QuestionMatches(query, datagram, &pos))
    return Verdict::kNotAnAnswer;

  std::string first_address;
  std::string first_cname;
  // Walks the whole answer section even after an address is found, so a broken later record still
  // turns the reply into kMalformed.
  for (uint16_t i = 0; i < answer_count; ++i) {
    std::string owner;
    // Ten fixed bytes follow the owner name: type at 0, class at 2, time to live at 4, data length
    // at 8.
    if (!DecodeName(datagram, &pos, &owner) || pos + 10 > datagram.size())
      return Verdict::kMalformed;
    uint16_t type = ReadU16(datagram, pos);
    uint16_t data_length = ReadU16(datagram, pos + 8);
    pos += 10;
    if (pos + data_length > datagram.size())
      return Verdict::kMalformed;
    if (type == kTypeA && data_length >= 4 && first_address.empty()) {
      // Room for the longest text, 15 characters, and the closing zero.
      char text[16];
      snprintf(text, sizeof(text), "%d.%d.%d.%d", datagram[pos],
               datagram[pos + 1], datagram[pos + 2], datagram[pos + 3]);
      first_address = text;
    } else if (type == kTypeCname && first_cname.empty()) {
      // The target is decoded within the record's data; pointers may still
      // lead back into earlier parts of the datagram.
      size_t name_pos = pos;
      std::string target;
      // The view starts at the datagram's first byte, not at the record, since pointer targets
      // count from there.
      if (!DecodeName(datagram.subview(0, pos + data_length), &name_pos,
                      &target)) {
        return Verdict::kMalformed;
      }
      first_cname = std::move(target);
    }
    pos += data_length;
  }
  answer->address = std::move(first_address);
  answer->cname = std::move(first_cname);
  // Both fields are set for kNoAddress as well, so a reply with only a CNAME still hands over its
  // target.
  return answer->address.empty() ? Verdict::kNoAddress : Verdict::kAddress;
}

bool DnsQueryUdp::Query(const std::string& resolver,
                        const std::string& host,
                        int timeout_ms,
                        Answer* answer) {
  sockaddr_in resolver_address;
  std::vector<uint8_t> query;
  if (!ready() || host.empty() || !ParseResolver(resolver, &resolver_address) ||
      !BuildQuery(RandomQueryId(), host, &query)) {
    return false;
  }
  if (sendto(socket_, query.data(), query.size(), 0,
             reinterpret_cast<const sockaddr*>(&resolver_address),
             sizeof(resolver_address)) != static_cast<ssize_t>(query.size())) {
    return false;
  }

  const int64_t start_ms = MonotonicMs();
  // recvfrom cuts a longer datagram to this size; records lost that way make ParseAnswer return
  // kMalformed.
  uint8_t buffer[kMaxAnswerBytes];
  while (true) {
    int64_t elapsed = MonotonicMs() - start_ms;
    // Checked once per slice. With a limit of 250 and no traffic, the passes at about 0, 100 and
    // 200 ms wait again and the one at 300 gives up; an answer arriving at 280 is still accepted.
    if (elapsed > timeout_ms)
      return false;
    pollfd fd = {socket_, POLLIN, 0};
    int ready_count = poll(&fd, 1, kWaitSliceMs);
    if (ready_count < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (ready_count == 0)
      continue;
    sockaddr_in from = {};
    socklen_t from_length = sizeof(from);
    ssize_t received =
        recvfrom(socket_, buffer, sizeof(buffer), 0,
                 reinterpret_cast<sockaddr*>(&from), &from_length);
    int64_t arrival_ms = MonotonicMs();
    if (received < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        continue;
      // An ICMP error from an earlier datagram must not end the wait for
      // the real answer.
      if (errno == ECONNREFUSED)
        continue;
      return false;
    }
    // The socket is not connected, so datagrams from any sender can arrive; only the queried
    // address and port count.
    if (from_length != sizeof(from) ||
        from.sin_addr.s_addr != resolver_address.sin_addr.s_addr ||
        from.sin_port != resolver_address.sin_port) {
      continue;
    }
    Answer parsed;
    Verdict verdict = ParseAnswer(
        query,
        rtc::ArrayView<const uint8_t>(buffer, static_cast<size_t>(received)),
        &parsed);
    if (verdict == Verdict::kNotAnAnswer)
      continue;
    // A reply to our question is final: no resend and no further wait, and `*answer` keeps its old
    // content.
    if (verdict != Verdict::kAddress)
      return false;
    // Uses the time taken right after recvfrom, which leaves parsing out.
    parsed.elapsed_ms = static_cast<int>(arrival_ms - start_ms);
    *answer = std::move(parsed);
    return true;
  }
}

}  // namespace zelvo
