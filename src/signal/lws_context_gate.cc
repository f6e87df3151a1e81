#include "src/signal/lws_context_gate.h"

#include <libwebsockets.h>

#include <chrono>

namespace zelvo {

LwsContextGate& LwsContextGate::Get() {
  static LwsContextGate* gate = new LwsContextGate();
  return *gate;
}

lws_context* LwsContextGate::CreateContext(
    const lws_context_creation_info& info) {
  std::lock_guard<std::mutex> creating(create_lock_);
  {
    std::unique_lock<std::mutex> lock(lock_);
    idle_.wait_for(lock, std::chrono::milliseconds(kMaxWaitMs),
                   [this] { return in_flight_ == 0; });
  }
  return lws_create_context(&info);
}

void LwsContextGate::HandshakeStarted() {
  // Not while another thread creates a context: it saw no handshake in
  // flight and is allocating the index this handshake would look up.
  std::lock_guard<std::mutex> creating(create_lock_);
  std::lock_guard<std::mutex> lock(lock_);
  ++in_flight_;
}

void LwsContextGate::HandshakeEnded() {
  std::lock_guard<std::mutex> lock(lock_);
  if (in_flight_ > 0)
    --in_flight_;
  if (in_flight_ == 0)
    idle_.notify_all();
}

}  // namespace zelvo
