#ifndef TESTS_UNIT_SIGNAL_UDP_DNS_RESPONDER_H_
#define TESTS_UNIT_SIGNAL_UDP_DNS_RESPONDER_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvo {
namespace test {

// A DNS resolver on a loopback UDP port for tests. For each query received,
// `reply` returns the datagrams to send back; a datagram flagged
// `from_other_port` goes out through a second socket.
class UdpDnsResponder {
 public:
  struct Datagram {
    std::vector<uint8_t> bytes;
    bool from_other_port = false;
  };
  using Reply =
      std::function<std::vector<Datagram>(const std::vector<uint8_t>& query)>;

  explicit UdpDnsResponder(Reply reply);
  ~UdpDnsResponder();

  // "127.0.0.1:port".
  std::string address() const;
  std::vector<std::vector<uint8_t>> queries() const;

  // Builders over a received query.
  static std::vector<uint8_t> Header(const std::vector<uint8_t>& query,
                                     uint16_t flags,
                                     uint16_t answer_count);
  // The query's question section (name, type, class).
  static std::vector<uint8_t> Question(const std::vector<uint8_t>& query);
  static std::vector<uint8_t> EncodeName(const std::string& name);
  // One record; `owner` is encoded bytes (labels or a pointer).
  static std::vector<uint8_t> Record(const std::vector<uint8_t>& owner,
                                     uint16_t type,
                                     const std::vector<uint8_t>& data);
  // A standard answer: header, the question, then `records`.
  static std::vector<uint8_t> Answer(
      const std::vector<uint8_t>& query,
      const std::vector<std::vector<uint8_t>>& records,
      uint16_t flags = 0x8180);
  static std::vector<uint8_t> PointerToQuestion();
  static std::string QuestionName(const std::vector<uint8_t>& query);

 private:
  void Run();

  Reply reply_;
  int socket_ = -1;
  int other_socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<std::vector<uint8_t>> queries_;
  std::thread thread_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_SIGNAL_UDP_DNS_RESPONDER_H_
