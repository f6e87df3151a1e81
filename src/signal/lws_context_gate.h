#ifndef SRC_SIGNAL_LWS_CONTEXT_GATE_H_
#define SRC_SIGNAL_LWS_CONTEXT_GATE_H_

#include <condition_variable>
#include <mutex>

struct lws_context;
struct lws_context_creation_info;

namespace zelvo {

// libwebsockets 4.1 allocates a new OpenSSL ex-data index, process-wide,
// each time a context with TLS is created, and finds a connection's state
// through that index during its TLS handshake. A context created while a
// handshake is under way breaks that handshake. The gate creates contexts
// one at a time and only when no handshake is in flight, waiting at most
// `kMaxWaitMs` (a stuck handshake ends by its network timeout anyway).
class LwsContextGate {
 public:
  static constexpr int kMaxWaitMs = 3500;

  static LwsContextGate& Get();

  lws_context* CreateContext(const lws_context_creation_info& info);
  // Brackets one TLS handshake, from the connect request to its end.
  void HandshakeStarted();
  void HandshakeEnded();

 private:
  LwsContextGate() = default;

  std::mutex create_lock_;
  std::mutex lock_;
  std::condition_variable idle_;
  int in_flight_ = 0;  // Guarded by lock_.
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_LWS_CONTEXT_GATE_H_
