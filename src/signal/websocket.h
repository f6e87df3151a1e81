#ifndef SRC_SIGNAL_WEBSOCKET_H_
#define SRC_SIGNAL_WEBSOCKET_H_

#include <stdint.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "rtc_base/event.h"
#include "src/signal/net_interface.h"

struct lws;
struct lws_context;
struct ssl_ctx_st;

namespace zelvo {

// WebSocket client transport over libwebsockets, with TLS through OpenSSL
// for "wss". Each Connect runs one worker thread that owns the library
// context and makes every listener call; Disconnect ends and joins it.
class CWebSocket : public NetInterface {
 public:
  static constexpr char kProtocolName[] = "lws-mirror-protocol";
  static constexpr size_t kReceiveBufferBytes = 131072;
  // A message larger than this closes the connection instead of growing
  // the reassembly buffer without bound.
  static constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;
  static constexpr size_t kMaxPathChars = 298;

  CWebSocket();
  ~CWebSocket() override;

  int Connect(const NetConnectParams& params) override;
  int Disconnect() override;
  bool IsConnected() override;
  int SendData(const std::string& text) override;
  void SetListener(NetListener* listener) override;

  // Called by the library, on the worker thread, for every callback of the
  // one protocol.
  int HandleCallback(lws* wsi, int reason, void* user, void* in, size_t len);

 private:
  enum State { kIdle = 0, kConnecting = 1, kConnected = 2, kDisconnected = 3 };

  struct Target {
    bool tls = false;
    bool websocket = true;
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;
  };

  void WSSWorkThread();
  bool ParseTarget(Target* target);
  lws_context* CreateContext(bool tls, ssl_ctx_st* client_ssl_ctx);
  ssl_ctx_st* NewClientSslContext();
  void RunServiceLoop(lws_context* context);
  int WriteStep(lws* wsi);
  void ReceiveFragment(lws* wsi, const char* data, size_t len);
  void NoteTcpConnected();
  void EndHandshake();
  void OnWsConnect();
  void OnWsDisconnect(const std::string& reason, int code);
  // The handshake and connect reports, at most once per attempt.
  void ReportAttempt(int result_code, const std::string& message);
  void FailAttempt(const std::string& message);
  void WakeWorker();
  bool OnWorkerThread() const;
  std::string Prefix() const;

  lws* wsi_ = nullptr;  // Worker thread only.
  std::thread worker_;
  rtc::Event drain_event_;
  std::list<std::string> send_queue_;  // Guarded by queue_lock_.
  std::recursive_mutex queue_lock_;
  std::recursive_mutex api_lock_;
  std::atomic<NetListener*> listener_{nullptr};
  std::atomic<bool> closing_{false};
  std::atomic<int> state_{kIdle};
  int drain_budget_ = 0;
  // Written by Connect before the worker starts; read-only while it runs.
  std::string url_;
  std::string address_;
  int dns_resolve_ms_ = -1;
  // Worker thread only.
  std::string node_info_;
  std::string message_;
  bool reported_ = false;
  bool handshake_in_flight_ = false;
  int64_t start_ms_ = 0;
  int64_t tcp_connected_ms_ = -1;
  int64_t request_sent_ms_ = -1;
  int64_t response_ms_ = -1;
  // Guarded by queue_lock_; lets other threads wake the service loop.
  lws_context* context_ = nullptr;
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_WEBSOCKET_H_
