#ifndef TESTS_INTEGRATION_MEDIA_LOSSY_RELAY_H_
#define TESTS_INTEGRATION_MEDIA_LOSSY_RELAY_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace webrtc {
namespace test {

// A UDP relay on loopback between two kit peers, in the way of every
// datagram like a NAT with a fixed mapping: each peer is shown the other's
// address as one of the relay's ports. A rule decides which datagrams are
// lost; RTP and RTCP headers are readable through SRTP, so a rule can pick
// a stream or a kind of feedback.
class LossyRelay {
 public:
  // True drops the datagram; `to_b` is its direction.
  using Rule = std::function<bool(const uint8_t* data, size_t size, bool to_b)>;

  explicit LossyRelay(Rule rule);
  ~LossyRelay();
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;

  // Where each peer is to send to reach the other: B's address for A, A's
  // for B.
  int port_facing_a() const { return port_facing_a_; }
  int port_facing_b() const { return port_facing_b_; }
  // The peers' own ports, as their descriptions say.
  void set_port_a(int port) { port_a_.store(port); }
  void set_port_b(int port) { port_b_.store(port); }

  // `sdp` with its UDP host candidate on 127.0.0.1 moved to `port` and its
  // other candidates left out; `*real_port` is the port it had (0: none).
  static std::string RouteThrough(const std::string& sdp,
                                  int port,
                                  int* real_port);

 private:
  void Run();

  std::atomic<int> port_a_{0};
  std::atomic<int> port_b_{0};
  const Rule rule_;
  int socket_facing_a_ = -1;
  int socket_facing_b_ = -1;
  int port_facing_a_ = 0;
  int port_facing_b_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace test
}  // namespace webrtc

#endif  // TESTS_INTEGRATION_MEDIA_LOSSY_RELAY_H_
