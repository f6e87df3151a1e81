#include "src/signal/websocket.h"

#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/log_redaction.h"
#include "src/common/settings.h"
#include "src/common/tls_trust_store.h"
#include "src/signal/lws_context_gate.h"

namespace zelvo {

namespace {

constexpr int kNetworkTimeoutSecs = 3;
constexpr uint16_t kIdleSecsBeforePing = 5;
constexpr int kDrainWaitMs = 100;
constexpr int kDrainBudgetRounds = 10;
constexpr int kClosingRoundSleepMs = 10;
constexpr int kUrlPollMs = 10;

// The library keeps a pointer to the policy for the life of the connection.
const lws_retry_bo_t kIdlePolicy = {
    nullptr,
    0,
    0,
    kIdleSecsBeforePing,
    static_cast<uint16_t>(kIdleSecsBeforePing + kNetworkTimeoutSecs),
    0};

int callback_lws_mirror(lws* wsi,
                        lws_callback_reasons reason,
                        void* user,
                        void* in,
                        size_t len) {
  lws_context* context = lws_get_context(wsi);
  auto* transport =
      context ? static_cast<CWebSocket*>(lws_context_user(context)) : nullptr;
  if (!transport)
    return 0;
  return transport->HandleCallback(wsi, reason, user, in, len);
}

const lws_protocols kProtocols[] = {
    {CWebSocket::kProtocolName, callback_lws_mirror, 0,
     CWebSocket::kReceiveBufferBytes, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

// The library's own diagnostics go to our log, errors and warnings only.
void RouteLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    lws_set_log_level(LLL_ERR | LLL_WARN, [](int level, const char* line) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
      RTC_LOG(LS_WARNING) << "zelvo::CWebSocket::LibraryLog " << text;
    });
  });
}

}  // namespace

NetInterface* NetInterface::CreateWebSocketInterface() {
  NetInterface* transport = new (std::nothrow) CWebSocket();
  if (!transport) {
    RTC_LOG(LS_ERROR) << "zelvo::NetInterface::CreateWebSocketInterface new "
                         "websocket interface failed.";
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "zelvo::NetInterface::CreateWebSocketInterface new "
                      "websocket interface success, ptr:"
                   << transport;
  return transport;
}

void NetInterface::DestoryWebSocketInterface(NetInterface* transport) {
  if (!transport)
    return;
  RTC_LOG(LS_INFO) << "zelvo::NetInterface::DestoryWebSocketInterface "
                      "websocket ptr:"
                   << transport;
  delete transport;
}

CWebSocket::CWebSocket() : drain_event_(false, false) {}

CWebSocket::~CWebSocket() {
  Disconnect();
}

std::string CWebSocket::Prefix() const {
  if (url_.empty())
    return std::string();
  return "[" + url_ + "/" + address_ + "] ";
}

int CWebSocket::Connect(const NetConnectParams& params) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::Connect " << Prefix() << "+";
  if (OnWorkerThread()) {
    // The worker cannot end and join itself.
    RTC_LOG(LS_ERROR) << "zelvo::CWebSocket::Connect " << Prefix()
                      << "called from the worker thread";
    return -1;
  }
  Disconnect();
  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    send_queue_.clear();
  }
  closing_ = false;
  url_ = params.url;
  address_ = params.address;
  dns_resolve_ms_ = params.dns_resolve_ms;
  state_ = kConnecting;
  worker_ = std::thread(&CWebSocket::WSSWorkThread, this);
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::Connect " << Prefix() << "-";
  return 0;
}

int CWebSocket::Disconnect() {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::Disconnect " << Prefix() << "+";
  bool queued;
  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    queued = !send_queue_.empty();
  }
  if (queued && worker_.joinable())
    drain_event_.Wait(kDrainWaitMs);
  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    drain_budget_ = kDrainBudgetRounds;
    closing_ = true;
  }
  WakeWorker();
  if (OnWorkerThread()) {
    // The worker ends on its own once it sees `closing_`.
    RTC_LOG(LS_ERROR) << "zelvo::CWebSocket::Disconnect " << Prefix()
                      << "called from the worker thread";
    return 0;
  }
  if (worker_.joinable())
    worker_.join();
  state_ = kIdle;
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::Disconnect " << Prefix() << "-";
  return 0;
}

bool CWebSocket::IsConnected() {
  return state_ == kConnected;
}

int CWebSocket::SendData(const std::string& text) {
  int state = state_;
  if (state != kConnecting && state != kConnected) {
    RTC_LOG(LS_WARNING) << "zelvo::CWebSocket::SendData " << Prefix()
                        << "current net state not connected, can't send data!";
    return -1;
  }
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::SendData " << Prefix()
                   << RedactSecrets(text);
  std::string frame(LWS_PRE, '\0');
  frame += text;
  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    send_queue_.push_back(std::move(frame));
  }
  WakeWorker();
  return 0;
}

void CWebSocket::SetListener(NetListener* listener) {
  listener_ = listener;
}

bool CWebSocket::OnWorkerThread() const {
  return worker_.joinable() && worker_.get_id() == std::this_thread::get_id();
}

void CWebSocket::WakeWorker() {
  std::lock_guard<std::recursive_mutex> queue(queue_lock_);
  if (context_)
    lws_cancel_service(context_);
}

bool CWebSocket::ParseTarget(Target* target) {
  std::vector<char> copy(url_.begin(), url_.end());
  copy.push_back('\0');
  const char* scheme = nullptr;
  const char* host = nullptr;
  const char* path = nullptr;
  int port = 0;
  if (lws_parse_uri(copy.data(), &scheme, &host, &port, &path) != 0)
    return false;
  target->scheme = scheme ? scheme : "";
  target->host = host ? host : "";
  target->tls = target->scheme == "https" || target->scheme == "wss";
  target->websocket = target->scheme != "http" && target->scheme != "https";
  // The parser defaults the port by scheme; keep 80 for the others.
  target->port = port;
  std::string reported = path ? path : "";
  target->path = "/" + reported.substr(0, kMaxPathChars);
  return !target->host.empty();
}

lws_context* CWebSocket::CreateContext(bool tls, SSL_CTX* client_ssl_ctx) {
  RouteLibraryLog();
  lws_context_creation_info info;
  memset(&info, 0, sizeof(info));
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = kProtocols;
  info.gid = -1;
  info.uid = -1;
  info.user = this;
  info.timeout_secs = kNetworkTimeoutSecs;
  info.connect_timeout_secs = kNetworkTimeoutSecs;
  info.retry_and_idle_policy = &kIdlePolicy;
  if (tls) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    // Our own client SSL_CTX: the library does not always free the one it
    // makes itself.
    info.provided_client_ssl_ctx = client_ssl_ctx;
  }
  return LwsContextGate::Get().CreateContext(info);
}

void CWebSocket::WSSWorkThread() {
  pthread_setname_np(pthread_self(), "WSSWorkThread");
  // Connect sets the URL before starting the thread; the wait keeps the
  // worker's first step safe should that order ever change.
  while (url_.empty() && !closing_)
    std::this_thread::sleep_for(std::chrono::milliseconds(kUrlPollMs));

  node_info_.clear();
  message_.clear();
  reported_ = false;
  start_ms_ = rtc::TimeMillis();
  tcp_connected_ms_ = request_sent_ms_ = response_ms_ = -1;
  wsi_ = nullptr;

  Target target;
  if (!ParseTarget(&target)) {
    FailAttempt("invalid url");
    return;
  }
  node_info_ = target.host;

  if (!target.websocket) {
    // A plain HTTP request never yields a WebSocket connection; end the
    // attempt rather than leaving the caller waiting on it.
    RTC_LOG(LS_WARNING) << "zelvo::CWebSocket::WSSWorkThread " << Prefix()
                        << "using mode (non-ws) : " << target.scheme;
    FailAttempt("not a WebSocket url");
    return;
  }

  SSL_CTX* client_ssl_ctx = target.tls ? NewClientSslContext() : nullptr;
  lws_context* context = CreateContext(target.tls, client_ssl_ctx);
  if (!context) {
    SSL_CTX_free(client_ssl_ctx);
    RTC_LOG(LS_ERROR) << "zelvo::CWebSocket::WSSWorkThread " << Prefix()
                      << "Creating libwebsocket context failed";
    FailAttempt("Creating libwebsocket context failed");
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    context_ = context;
  }

  std::string connect_address = target.host;
  if (!address_.empty()) {
    connect_address = address_;
    node_info_ = target.host + "/" + address_;
  }
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::WSSWorkThread " << Prefix() << "host "
                   << target.host << " addr " << connect_address << " port "
                   << target.port;
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::WSSWorkThread " << Prefix()
                   << "using mode (ws) : " << target.scheme;

  lws_client_connect_info connect;
  memset(&connect, 0, sizeof(connect));
  connect.context = context;
  connect.address = connect_address.c_str();
  connect.port = target.port;
  connect.ssl_connection = target.tls ? LCCSCF_USE_SSL : 0;
  connect.path = target.path.c_str();
  connect.host = target.host.c_str();
  connect.origin = target.host.c_str();
  connect.protocol = kProtocolName;
  connect.ietf_version_or_minus_one = -1;
  connect.userdata = this;
  connect.alpn = "http/1.1";
  connect.retry_and_idle_policy = &kIdlePolicy;
  connect.pwsi = &wsi_;
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::WSSWorkThread " << Prefix()
                   << "mirror: connecting";
  start_ms_ = rtc::TimeMillis();
  if (target.tls) {
    LwsContextGate::Get().HandshakeStarted();
    handshake_in_flight_ = true;
  }
  if (!lws_client_connect_via_info(&connect)) {
    EndHandshake();
    // The library refused the request, possibly before any callback.
    if (!reported_)
      FailAttempt("connect request refused");
  }

  RunServiceLoop(context);
  EndHandshake();

  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    context_ = nullptr;
  }
  lws_context_destroy(context);
  SSL_CTX_free(client_ssl_ctx);
  wsi_ = nullptr;
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::WSSWorkThread " << Prefix()
                   << "WebSocket working thread Exiting.";
}

void CWebSocket::RunServiceLoop(lws_context* context) {
  while (true) {
    if (closing_) {
      bool empty;
      {
        std::lock_guard<std::recursive_mutex> queue(queue_lock_);
        empty = send_queue_.empty();
      }
      if (empty || !wsi_ || drain_budget_ <= 0)
        break;
      --drain_budget_;
      // While draining the loop must not sleep in the library: the budget
      // counts rounds, so each one polls without waiting.
      if (wsi_)
        lws_callback_on_writable(wsi_);
      lws_service(context, -1);
      std::this_thread::sleep_for(
          std::chrono::milliseconds(kClosingRoundSleepMs));
      continue;
    }
    // Sleeps until socket activity, a library timer, or WakeWorker.
    lws_service(context, 0);
    if (wsi_ && state_ == kConnected) {
      std::lock_guard<std::recursive_mutex> queue(queue_lock_);
      if (!send_queue_.empty())
        lws_callback_on_writable(wsi_);
    }
  }
}

int CWebSocket::HandleCallback(lws* wsi,
                               int reason,
                               void* user,
                               void* in,
                               size_t len) {
  if (reason != LWS_CALLBACK_CLIENT_RECEIVE_PONG &&
      reason != LWS_CALLBACK_CLIENT_WRITEABLE) {
    RTC_LOG(LS_VERBOSE) << "zelvo::CWebSocket::callback_lws_mirror " << Prefix()
                        << "reason:" << reason << ", recv buf:" << in
                        << ", buf len:" << len;
  }
  switch (reason) {
    case LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION:
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
      NoteTcpConnected();
      if (reason == LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER)
        request_sent_ms_ = rtc::TimeMillis();
      return 0;
    case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH:
      response_ms_ = rtc::TimeMillis();
      return 0;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
      std::string text = in ? std::string(static_cast<const char*>(in),
                                          strnlen(static_cast<const char*>(in),
                                                  len ? len : 512))
                            : std::string();
      EndHandshake();
      ReportAttempt(kReasonConnectionError, text);
      wsi_ = nullptr;
      OnWsDisconnect(text, kReasonConnectionError);
      return 0;
    }
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      if (response_ms_ < 0)
        response_ms_ = rtc::TimeMillis();
      EndHandshake();
      OnWsConnect();
      lws_callback_on_writable(wsi);
      return 0;
    case LWS_CALLBACK_CLOSED:
      wsi_ = nullptr;
      OnWsDisconnect(
          in ? std::string(static_cast<const char*>(in), len) : std::string(),
          kReasonClosed);
      return 0;
    case LWS_CALLBACK_CLIENT_RECEIVE:
      ReceiveFragment(wsi, static_cast<const char*>(in), len);
      return 0;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
      return WriteStep(wsi);
    case LWS_CALLBACK_CLIENT_CLOSED:
      wsi_ = nullptr;
      OnWsDisconnect(
          in ? std::string(static_cast<const char*>(in), len) : std::string(),
          kReasonClientClosed);
      return 0;
    default:
      return 0;
  }
}

SSL_CTX* CWebSocket::NewClientSslContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx)
    return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // The chain is checked against the system's anchors and the configured
  // CA file; the library checks the name against the URL's host.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (!TlsTrustStore::UseIn(ctx, Settings::Get().ca_file)) {
    RTC_LOG(LS_ERROR) << "zelvo::CWebSocket::NewClientSslContext " << Prefix()
                      << "no trust store";
  }
  return ctx;
}

void CWebSocket::EndHandshake() {
  if (!handshake_in_flight_)
    return;
  handshake_in_flight_ = false;
  LwsContextGate::Get().HandshakeEnded();
}

void CWebSocket::NoteTcpConnected() {
  if (tcp_connected_ms_ < 0)
    tcp_connected_ms_ = rtc::TimeMillis();
}

void CWebSocket::ReceiveFragment(lws* wsi, const char* data, size_t len) {
  if (message_.size() + len > kMaxMessageBytes) {
    RTC_LOG(LS_ERROR) << "zelvo::CWebSocket::ReceiveFragment " << Prefix()
                      << "message over " << kMaxMessageBytes
                      << " bytes, closing";
    message_.clear();
    lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
    lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    return;
  }
  message_.append(data, len);
  // Fragments of one message, and pieces of a frame larger than the
  // receive buffer, are handed on as one whole message.
  if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0)
    return;
  std::string message;
  message.swap(message_);
  if (NetListener* listener = listener_)
    listener->OnRecvData(message.data(), static_cast<int>(message.size()));
}

int CWebSocket::WriteStep(lws* wsi) {
  std::string frame;
  bool have_frame = false;
  {
    std::lock_guard<std::recursive_mutex> queue(queue_lock_);
    if (!send_queue_.empty()) {
      frame.swap(send_queue_.front());
      send_queue_.pop_front();
      have_frame = true;
    }
  }
  if (!have_frame)
    return 0;
  size_t length = frame.size() - LWS_PRE;
  int written =
      lws_write(wsi, reinterpret_cast<unsigned char*>(&frame[LWS_PRE]), length,
                LWS_WRITE_TEXT);
  if (written <= 0 && length > 0) {
    RTC_LOG(LS_ERROR) << "zelvo::CWebSocket::WriteStep " << Prefix()
                      << "Partial write failed, errno:" << written;
    return -1;
  }
  std::lock_guard<std::recursive_mutex> queue(queue_lock_);
  if (send_queue_.empty())
    drain_event_.Set();
  else
    lws_callback_on_writable(wsi);
  return 0;
}

void CWebSocket::OnWsConnect() {
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::OnWsConnect " << Prefix()
                   << "connected";
  state_ = kConnected;
  if (NetListener* listener = listener_)
    listener->OnConnected();
  ReportAttempt(0, std::string());
}

void CWebSocket::OnWsDisconnect(const std::string& reason, int code) {
  RTC_LOG(LS_INFO) << "zelvo::CWebSocket::OnWsDisconnect " << Prefix()
                   << "reason " << reason << " code " << code;
  std::lock_guard<std::recursive_mutex> queue(queue_lock_);
  send_queue_.clear();
  drain_event_.Set();
  state_ = kDisconnected;
  if (NetListener* listener = listener_)
    listener->OnDisconnected(reason, code);
}

void CWebSocket::ReportAttempt(int result_code, const std::string& message) {
  if (reported_)
    return;
  reported_ = true;
  bool connect_ok = tcp_connected_ms_ >= 0;
  int connect_ms =
      connect_ok ? static_cast<int>(tcp_connected_ms_ - start_ms_) : 0;
  bool handshake_ok = request_sent_ms_ >= 0 && response_ms_ >= 0;
  int handshake_ms =
      handshake_ok ? static_cast<int>(response_ms_ - request_sent_ms_) : 0;
  NetListener* listener = listener_;
  if (!listener)
    return;
  listener->OnHandshakeInfo(handshake_ms, handshake_ok);
  listener->OnConnectInfo(dns_resolve_ms_, dns_resolve_ms_ != -1, address_,
                          node_info_.c_str(), connect_ms, connect_ok,
                          result_code, message);
}

void CWebSocket::FailAttempt(const std::string& message) {
  ReportAttempt(kReasonConnectionError, message);
  OnWsDisconnect(message, kReasonConnectionError);
}

}  // namespace zelvo
