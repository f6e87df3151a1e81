/*
 * Runs libwebsockets on a thread of its own and turns its callbacks into state that test threads
 * can wait on. The static callback finds the server through the context's user pointer and passes
 * each event to Handle, which records requests and messages under `lock_` and signals `changed_`.
 * In the other direction, Send and Close queue an entry and wake the loop; the loop asks for a
 * writable callback, and Handle then sends one fragment per callback. Socket writes thus stay on
 * the service thread.
 */
#include "tests/unit/signal/wss_test_server.h"

#include <libwebsockets.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstring>

#include "src/signal/lws_context_gate.h"

namespace zelvo {
namespace test {

namespace {

int Callback(lws* wsi,
             lws_callback_reasons reason,
             void* user,
             void* in,
             size_t len) {
  lws_context* context = lws_get_context(wsi);
  auto* server = context
                     ? static_cast<WssTestServer*>(lws_context_user(context))
                     : nullptr;
  return server ? server->Handle(wsi, reason, in, len) : 0;
}

const lws_protocols kProtocols[] = {
    {"lws-mirror-protocol", Callback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

// An absent header and one too long for the buffer both come back as an empty string.
std::string Header(lws* wsi, lws_token_indexes token) {
  char buffer[512] = {0};
  if (lws_hdr_copy(wsi, buffer, sizeof(buffer), token) < 0)
    return std::string();
  return buffer;
}

}  // namespace

WssTestServer::WssTestServer(const std::string& certificate_path,
                             const std::string& private_key_path) {
  lws_context_creation_info info;
  memset(&info, 0, sizeof(info));
  // Port 0 lets the system pick a free port; the one it chose is read back from the vhost below.
  info.port = 0;
  info.iface = "127.0.0.1";
  info.protocols = kProtocols;
  info.gid = -1;
  info.uid = -1;
  info.user = this;
  // Only on the loopback address: with IPv6 on, the library would listen
  // on every address.
  info.options =
      LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_DISABLE_IPV6;
  info.ssl_cert_filepath = certificate_path.c_str();
  info.ssl_private_key_filepath = private_key_path.c_str();
  // The server never connects out; an SSL_CTX of its own keeps the library
  // from making a client one, which it does not free.
  client_ssl_ctx_ = SSL_CTX_new(TLS_client_method());
  info.provided_client_ssl_ctx = client_ssl_ctx_;
  context_ = LwsContextGate::Get().CreateContext(info);
  // On failure the port stays 0, so started() is false, and no thread runs; the destructor tests
  // the same pointer before it joins.
  if (!context_)
    return;
  port_ = lws_get_vhost_listen_port(lws_get_vhost_by_name(context_, "default"));
  thread_ = std::thread(&WssTestServer::Run, this);
}

WssTestServer::~WssTestServer() {
  // The flag goes up before the wake-up so that the loop sees it once woken. The join comes before
  // the destroy because the service thread uses the context until it ends.
  stop_ = true;
  if (context_) {
    lws_cancel_service(context_);
    thread_.join();
    lws_context_destroy(context_);
  }
  SSL_CTX_free(client_ssl_ctx_);
}

void WssTestServer::Run() {
  while (!stop_) {
    // Handle runs inside this call and takes the same non-recursive mutex, so the lock is taken
    // only after it returns.
    lws_service(context_, 0);
    std::lock_guard<std::mutex> lock(lock_);
    if (client_ && !outgoing_.empty())
      lws_callback_on_writable(client_);
  }
}

void WssTestServer::Wake() {
  lws_cancel_service(context_);
}

void WssTestServer::Send(std::vector<std::string> parts) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    outgoing_.push_back({std::move(parts), false});
  }
  Wake();
}

void WssTestServer::Close() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    outgoing_.push_back({{}, true});
  }
  Wake();
}

std::vector<std::string> WssTestServer::WaitForMessages(size_t count,
                                                        int timeout_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return messages_.size() >= count; });
  return messages_;
}

bool WssTestServer::WaitForMessage(const std::string& text, int timeout_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const std::string& message : messages_) {
      if (message == text)
        return true;
    }
    return false;
  });
}

bool WssTestServer::WaitForConnections(int count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return connections_ >= count; });
}

WssTestServer::Request WssTestServer::last_request() {
  std::lock_guard<std::mutex> lock(lock_);
  return request_;
}

int WssTestServer::Handle(lws* wsi, int reason, void* in, size_t len) {
  switch (reason) {
    case LWS_CALLBACK_ESTABLISHED: {
      std::lock_guard<std::mutex> lock(lock_);
      client_ = wsi;
      // A message cut off by a closed connection is still at the front of the queue, so the new
      // client gets it again from its first part.
      fragment_ = 0;
      partial_.clear();
      request_ = {Header(wsi, WSI_TOKEN_GET_URI), Header(wsi, WSI_TOKEN_HOST),
                  Header(wsi, WSI_TOKEN_PROTOCOL)};
      ++connections_;
      changed_.notify_all();
      return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
      partial_.append(static_cast<const char*>(in), len);
      // A message can come in several fragments, and a fragment in several pieces; it is whole
      // only when neither has more to follow.
      if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0)
        return 0;
      std::lock_guard<std::mutex> lock(lock_);
      messages_.push_back(std::move(partial_));
      partial_.clear();
      changed_.notify_all();
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      std::unique_lock<std::mutex> lock(lock_);
      if (outgoing_.empty())
        return 0;
      Outgoing& next = outgoing_.front();
      if (next.close) {
        outgoing_.pop_front();
        lock.unlock();
        lws_close_reason(
            wsi, LWS_CLOSE_STATUS_NORMAL,
            reinterpret_cast<unsigned char*>(const_cast<char*>("bye")), 3);
        return -1;
      }
      const bool first = fragment_ == 0;
      // Three parts go out as text without FIN, continuation without FIN, then continuation with
      // FIN; a single part is one text frame with FIN. With no parts, 1 >= 0 holds, so one empty
      // message is sent.
      const bool last = fragment_ + 1 >= next.parts.size();
      // lws_write needs LWS_PRE writable bytes ahead of the payload for the frame header. The part
      // is copied here, so popping its entry below does not touch it.
      std::string frame(LWS_PRE, '\0');
      frame += next.parts.empty() ? std::string() : next.parts[fragment_];
      int mode = first ? LWS_WRITE_TEXT : LWS_WRITE_CONTINUATION;
      if (!last)
        mode |= LWS_WRITE_NO_FIN;
      if (last) {
        outgoing_.pop_front();
        fragment_ = 0;
      } else {
        ++fragment_;
      }
      bool more = !outgoing_.empty();
      lock.unlock();
      size_t length = frame.size() - LWS_PRE;
      if (lws_write(wsi, reinterpret_cast<unsigned char*>(&frame[LWS_PRE]),
                    length, static_cast<lws_write_protocol>(mode)) <
          static_cast<int>(length)) {
        return -1;
      }
      if (more)
        lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLOSED: {
      std::lock_guard<std::mutex> lock(lock_);
      if (client_ == wsi)
        client_ = nullptr;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace test
}  // namespace zelvo
