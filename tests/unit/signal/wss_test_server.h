#ifndef TESTS_UNIT_SIGNAL_WSS_TEST_SERVER_H_
#define TESTS_UNIT_SIGNAL_WSS_TEST_SERVER_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct lws;
struct lws_context;
struct ssl_ctx_st;

namespace zelvo {
namespace test {

// A WebSocket server over TLS on a loopback port, for transport tests: it
// records what clients send and sends, fragments or closes on request.
// Serves one client connection at a time.
class WssTestServer {
 public:
  struct Request {
    std::string path;
    std::string host;
    std::string protocol;
  };

  WssTestServer(const std::string& certificate_path,
                const std::string& private_key_path);
  ~WssTestServer();

  bool started() const { return port_ > 0; }
  int port() const { return port_; }

  // Sends `parts` as one text message, one fragment each.
  void Send(std::vector<std::string> parts);
  void Close();

  // Waits up to `timeout_ms` for `count` messages; returns what arrived.
  std::vector<std::string> WaitForMessages(size_t count, int timeout_ms);
  bool WaitForMessage(const std::string& text, int timeout_ms);
  bool WaitForConnections(int count, int timeout_ms);
  Request last_request();

  int Handle(lws* wsi, int reason, void* in, size_t len);

 private:
  struct Outgoing {
    std::vector<std::string> parts;
    bool close = false;
  };
  void Run();
  void Wake();

  lws_context* context_ = nullptr;
  ssl_ctx_st* client_ssl_ctx_ = nullptr;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  std::mutex lock_;
  std::condition_variable changed_;
  lws* client_ = nullptr;  // Service thread only.
  std::deque<Outgoing> outgoing_;
  size_t fragment_ = 0;  // Next part of outgoing_.front(); service thread.
  std::string partial_;  // Service thread.
  std::vector<std::string> messages_;
  int connections_ = 0;
  Request request_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_SIGNAL_WSS_TEST_SERVER_H_
