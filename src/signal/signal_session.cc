#include "src/signal/signal_session.h"

#include <json/json.h>

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/common_helpers.h"
#include "src/common/settings.h"
#include "src/signal/json_fields.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/signal_node.h"

namespace zelvo {

namespace {

constexpr char kSdkVersion[] = "5.0.0-75ce501";
constexpr char kDisconnectText[] = "disconnect={\"code\":0,\"error\":\"\"}";
constexpr int kMaxBackupsPerReconnect = 3;

std::string Redacted(const std::string& secret) {
  return secret.empty() ? std::string() : std::string("***");
}

}  // namespace

struct ISignalSession::DropContextMsg : public rtc::MessageData {
  explicit DropContextMsg(int id) : id(id) {}
  int id;
};

// Events of the winning attempt carry the attempt table's epoch when they
// were posted: one that a Leave or Join took out of the table meanwhile must
// not reach the next room's connection.
struct ISignalSession::EpochMsg : public rtc::MessageData {
  explicit EpochMsg(uint64_t epoch) : epoch(epoch) {}
  uint64_t epoch;
};

struct ISignalSession::ReceiveSignalMsg : public EpochMsg {
  ReceiveSignalMsg(uint64_t epoch, const char* data, int length)
      : EpochMsg(epoch), bytes(data, length) {}
  std::string bytes;
};

struct ISignalSession::ReceiveSignalDisconnect : public EpochMsg {
  ReceiveSignalDisconnect(uint64_t epoch, const std::string& reason, int code)
      : EpochMsg(epoch), reason(reason), code(code) {}
  std::string reason;
  int code;
};

ISignalInterface* CreateSignalInterface() {
  return new ISignalSession();
}

void DestroySignalInterface(ISignalInterface** session) {
  if (!session || !*session)
    return;
  delete *session;
  *session = nullptr;
}

// ---------------------------------------------------------------------------
// Connection attempts.

ISignalSession::NetConnectContext::NetConnectContext(
    int id,
    std::shared_ptr<SignalNode> node,
    ISignalSession* session)
    : id_(id),
      node_(std::move(node)),
      session_(session),
      transport_(NetInterface::CreateWebSocketInterface()) {}

ISignalSession::NetConnectContext::~NetConnectContext() {
  Detach();
  NetInterface::DestoryWebSocketInterface(transport_);
}

void ISignalSession::NetConnectContext::Detach() {
  detached_ = true;
}

void ISignalSession::NetConnectContext::Connect(bool reconnect) {
  if (!transport_)
    return;
  NetConnectParams params;
  {
    std::lock_guard<std::mutex> lock(session_->nodes_lock_);
    params.url = node_->url;
    params.address =
        is_backup_ ? backup_address_ : node_->AddressToUse(reconnect);
    params.dns_resolve_ms = node_->dns_resolve_ms;
    // Under the node lock: the earlier connection's callbacks may still read
    // it until the transport has ended that worker.
    address_ = params.address;
  }
  transport_->SetListener(this);
  connecting_ = true;
  transport_->Connect(params);
}

void ISignalSession::NetConnectContext::MarkNodeConnected(bool connected) {
  // Marks the address this attempt used, which for a backup attempt is not
  // the node's own choice.
  std::lock_guard<std::mutex> lock(session_->nodes_lock_);
  node_->MarkAddressConnected(address_, connected);
}

void ISignalSession::NetConnectContext::OnConnected() {
  connecting_ = false;
  if (detached_)
    return;
  session_->OnAttemptConnected(this);
}

void ISignalSession::NetConnectContext::OnDisconnected(
    const std::string& reason,
    int code) {
  connecting_ = false;
  if (detached_)
    return;
  session_->OnAttemptDisconnected(this, reason, code);
}

void ISignalSession::NetConnectContext::OnRecvData(const char* data,
                                                   int length) {
  if (detached_)
    return;
  session_->OnAttemptData(this, data, length);
}

void ISignalSession::NetConnectContext::OnConnectInfo(
    int dns_resolve_ms,
    bool dns_resolved,
    std::string address,
    const char* node_info,
    int connect_ms,
    bool connect_ok,
    int result_code,
    const std::string& message) {
  if (detached_ || !session_->IsWinner(this))
    return;
  session_->OnConnectInfo(dns_resolve_ms, dns_resolved, std::move(address),
                          node_info, connect_ms, connect_ok, result_code,
                          message);
}

void ISignalSession::NetConnectContext::OnHandshakeInfo(int handshake_ms,
                                                        bool handshake_ok) {
  if (detached_ || !session_->IsWinner(this))
    return;
  session_->OnHandshakeInfo(handshake_ms, handshake_ok);
}

// ---------------------------------------------------------------------------
// The session.

ISignalSession::ISignalSession()
    : last_recv_ms_(rtc::TimeMillis()),
      rpc_rand_state_(static_cast<uint64_t>(rtc::TimeMicros())) {
  if (rpc_rand_state_ == 0)
    rpc_rand_state_ = 0x9E3779B97F4A7C15ull;  // xorshift needs a non-zero seed
  privileges_ = {"publish", "subscribe"};
  thread_ = rtc::Thread::Create();
  thread_->SetName("SignalSessionChecker", this);
  thread_->Start();
  thread_->PostDelayed(kHeartbeatIntervalMs, this, kHeartbeat);
}

ISignalSession::~ISignalSession() {
  destroying_ = true;
  listener_ = nullptr;
  publish_listener_ = nullptr;
  subscribe_listener_ = nullptr;
  // Nothing runs on the session thread from here on; attempts' posts to it
  // are dropped.
  thread_->Stop();

  ContextPtr winner = Winner();
  if (winner && winner->transport_ && winner->transport_->IsConnected()) {
    winner->transport_->SendData(kDisconnectText);
    winner->transport_->Disconnect();
  } else {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::Leave not connected.";
  }
  winner.reset();
  state_ = 3;

  DropAllAttempts();
  thread_.reset();
}

void ISignalSession::SetListener(SignalListener* listener) {
  SignalListener* old = listener_.exchange(listener);
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::SetListener new listener ptr:"
                   << static_cast<void*>(listener)
                   << ", old listener ptr:" << static_cast<void*>(old);
}

void ISignalSession::DetachSideListener(SignalListener* listener) {
  SignalListener* expected = listener;
  publish_listener_.compare_exchange_strong(expected, nullptr);
  expected = listener;
  subscribe_listener_.compare_exchange_strong(expected, nullptr);
  // A frame dispatched now may have read the listener just before: it has
  // returned once this empty call has run on the session thread.
  if (thread_ && !thread_->IsCurrent())
    thread_->Invoke<void>([] {});
}

bool ISignalSession::IsConnected() {
  return WinnerConnected();
}

bool ISignalSession::IsAuthed() {
  return authed_;
}

void ISignalSession::SetAuthFlag(bool flag) {
  bool old = authed_.exchange(flag);
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::SetAuthFlag new auth flag:"
                   << flag << ", old flag:" << old;
}

int ISignalSession::Join(const std::vector<std::shared_ptr<SignalNode>>& nodes,
                         const std::string& access_token,
                         const std::string& user_data,
                         const std::string& caps_sdp) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::Join token:"
                   << Redacted(access_token) << ", user_data:" << user_data;
  if (access_token.empty() || nodes.empty()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::Join token string or "
                         "signal_url is null, Join failed!";
    return kSignalNotSignedIn;
  }
  // A new room: the attempts and the winner of an earlier Join belong to
  // other nodes and go.
  DropAllAttempts();
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    nodes_ = nodes;
    token_ = access_token;
    user_data_ = user_data;
    caps_sdp_ = caps_sdp;
  }
  ConnectNodes(false);
  return 0;
}

int ISignalSession::Reconnect() {
  ConnectNodes(true);
  return 0;
}

void ISignalSession::ConnectNodes(bool reconnect) {
  authed_ = false;
  state_ = 1;
  if (!reconnect)
    reconnect_token_ = -1;
  TakePartialJson();

  std::vector<std::shared_ptr<SignalNode>> nodes;
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    nodes = nodes_;
  }
  std::list<ContextPtr> to_connect;
  bool connect_reconnecting = false;
  if (!reconnect) {
    // Resolution may take the resolver's whole limit; no session lock is
    // held meanwhile.
    std::vector<std::pair<ContextPtr, std::list<ContextPtr>>> made;
    for (const auto& node : nodes) {
      auto attempt =
          std::make_shared<NetConnectContext>(++next_context_id_, node, this);
      std::list<std::string> backups;
      std::string host;
      bool needs_query;
      {
        std::lock_guard<std::mutex> lock(nodes_lock_);
        needs_query = node->NeedsQuery(&host);
      }
      // The query may take the resolver's whole limit; transport threads
      // take the node lock meanwhile.
      const SignalNode::Resolution resolution =
          needs_query ? SignalNode::Query(host, Settings::Get().dns_server)
                      : SignalNode::Resolution();
      {
        std::lock_guard<std::mutex> lock(nodes_lock_);
        node->Apply(resolution);
        if (node->type == 1) {
          node->CollectAddressesOfKind(SignalNode::AddressKind::kServerIp,
                                       backups);
          node->CollectAddressesOfKind(SignalNode::AddressKind::kDomain,
                                       backups);
        }
      }
      std::list<ContextPtr> backup_attempts;
      for (const std::string& address : backups) {
        auto backup =
            std::make_shared<NetConnectContext>(++next_context_id_, node, this);
        backup->is_backup_ = true;
        backup->backup_address_ = address;
        RTC_LOG(LS_INFO) << "zelvo::ISignalSession::ConnectNodes backup "
                         << address << "id" << backup->id_;
        backup_attempts.push_back(backup);
      }
      made.emplace_back(attempt, std::move(backup_attempts));
    }
    std::lock_guard<std::mutex> lock(contexts_lock_);
    for (auto& entry : made) {
      contexts_[entry.first->id_] = entry.first;
      for (auto& backup : entry.second)
        contexts_[backup->id_] = backup;
    }
    for (auto& entry : contexts_) {
      if (!entry.second->is_backup_)
        to_connect.push_back(entry.second);
    }
  } else {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    if (current_context_) {
      to_connect.push_back(current_context_);
      connect_reconnecting = true;
    } else if (!nodes.empty() && nodes.front()->type == 1) {
      GetBackupContexts(to_connect);
    } else {
      for (auto& entry : contexts_) {
        if (!entry.second->is_backup_)
          to_connect.push_back(entry.second);
      }
    }
  }
  // Marked while the list is made, so that an attempt failing meanwhile does
  // not take the others for finished.
  for (auto& attempt : to_connect)
    attempt->connecting_ = true;
  // Starting a transport ends its earlier worker; no session lock is held.
  for (auto& attempt : to_connect)
    attempt->Connect(connect_reconnecting);
}

void ISignalSession::GetBackupContexts(std::list<ContextPtr>& out) {
  if (contexts_.empty())
    return;
  auto it = contexts_.begin();
  if (last_backup_id_ != -1) {
    auto last = contexts_.find(last_backup_id_);
    it = last == contexts_.end() ? contexts_.upper_bound(last_backup_id_)
                                 : std::next(last);
  }
  int taken = 0;
  for (size_t looked = 0;
       looked < contexts_.size() && taken < kMaxBackupsPerReconnect; ++looked) {
    if (it == contexts_.end())
      it = contexts_.begin();
    if (it->second->is_backup_) {
      out.push_back(it->second);
      last_backup_id_ = it->first;
      ++taken;
    }
    ++it;
  }
}

ISignalSession::ContextPtr ISignalSession::Winner() {
  std::lock_guard<std::mutex> lock(contexts_lock_);
  return current_context_;
}

bool ISignalSession::WinnerConnected() {
  ContextPtr winner = Winner();
  return winner && winner->transport_ && winner->transport_->IsConnected();
}

int ISignalSession::SendText(const std::string& text) {
  ContextPtr winner = Winner();
  if (!winner || !winner->transport_)
    return -1;
  return winner->transport_->SendData(text);
}

int ISignalSession::SendFrame(const std::string& command,
                              const Json::Value& message) {
  return SendText(command + "=" + JsonCompact(message));
}

void ISignalSession::OnAttemptConnected(NetConnectContext* attempt) {
  {
    // The choice is made under the table's lock: an attempt that a new Join
    // has already taken out of the table must not become the new winner.
    std::lock_guard<std::mutex> lock(contexts_lock_);
    auto it = contexts_.find(attempt->id_);
    if (it == contexts_.end() || it->second.get() != attempt)
      return;
    NetConnectContext* expected = nullptr;
    bool wins = winner_.compare_exchange_strong(expected, attempt) ||
                expected == attempt;
    if (!wins) {
      thread_->Post(this, kDropContext, new DropContextMsg(attempt->id_));
      return;
    }
    if (!current_context_)
      current_context_ = it->second;
    thread_->Post(this, kConnected, new EpochMsg(attempts_epoch_));
  }
  attempt->MarkNodeConnected(true);
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::NetConnectContext::OnConnected "
                      "First connect id "
                   << attempt->id_ << " " << attempt->node_->url;
}

void ISignalSession::OnAttemptDisconnected(NetConnectContext* attempt,
                                           const std::string& reason,
                                           int code) {
  // Read before the winner check, so that a table emptied after it makes the
  // event stale.
  const uint64_t epoch = attempts_epoch_;
  if (winner_.load() != nullptr) {
    if (IsWinner(attempt)) {
      thread_->Post(this, kReceiveDisconnect,
                    new ReceiveSignalDisconnect(epoch, reason, code));
      attempt->MarkNodeConnected(false);
    } else {
      thread_->Post(this, kDropContext, new DropContextMsg(attempt->id_));
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    // An attempt of an earlier Join speaks for no attempt of this one.
    auto it = contexts_.find(attempt->id_);
    if (it == contexts_.end() || it->second.get() != attempt)
      return;
    for (const auto& entry : contexts_) {
      if (entry.second->connecting_)
        return;
    }
  }
  RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::NetConnectContext::"
                         "OnDisconnected All attempt failed!";
  // The report runs on this transport thread, with no session lock held.
  OnDisconnected(reason, code);
}

void ISignalSession::OnAttemptData(NetConnectContext* attempt,
                                   const char* data,
                                   int length) {
  const uint64_t epoch = attempts_epoch_;
  if (IsWinner(attempt)) {
    thread_->Post(this, kReceiveSignal,
                  new ReceiveSignalMsg(epoch, data, length));
    return;
  }
  RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::NetConnectContext::OnRecvData "
                         "Context "
                      << attempt->id_ << " recv message, should not happen!";
  thread_->Post(this, kDropContext, new DropContextMsg(attempt->id_));
}

void ISignalSession::OnMessage(rtc::Message* msg) {
  const bool winner_event = msg->message_id == kReceiveSignal ||
                            msg->message_id == kReceiveDisconnect ||
                            msg->message_id == kConnected;
  if (winner_event &&
      static_cast<EpochMsg*>(msg->pdata)->epoch != attempts_epoch_) {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnMessage event of a left "
                        "connection dropped";
    return;
  }
  switch (msg->message_id) {
    case kHeartbeat:
      Heartbeat();
      break;
    case kDropContext:
      DropContext(static_cast<DropContextMsg*>(msg->pdata)->id);
      break;
    case kReceiveSignal: {
      auto* data = static_cast<ReceiveSignalMsg*>(msg->pdata);
      OnRecvData(data->bytes.data(), static_cast<int>(data->bytes.size()));
      break;
    }
    case kReceiveDisconnect: {
      auto* data = static_cast<ReceiveSignalDisconnect*>(msg->pdata);
      OnDisconnected(data->reason, data->code);
      break;
    }
    case kConnected:
      OnConnected();
      break;
    default:
      break;
  }
}

void ISignalSession::DropContext(int id) {
  ContextPtr dropped;
  {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    auto it = contexts_.find(id);
    if (it == contexts_.end() || it->second == current_context_)
      return;
    dropped = it->second;
    contexts_.erase(it);
  }
  dropped->Detach();
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnMessage Drop context " << id;
  // Joins the attempt's worker here, with no session lock held.
  dropped.reset();
}

void ISignalSession::OnConnected() {
  if (destroying_)
    return;
  if (SignalListener* listener = Main())
    listener->OnSignalConnected();
  state_ = 2;
  last_recv_ms_ = rtc::TimeMillis();
  SendAuth();
}

void ISignalSession::SendAuth() {
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    message["token"] = token_;
    message["playerdata"] = user_data_;
    message["capsdp"] = caps_sdp_;
    if (role_ == 0)
      privileges_ = {"publish", "subscribe"};
    else if (role_ == 1)
      privileges_ = {"subscribe"};
    else
      privileges_.clear();
    if (!privileges_.empty()) {
      Json::Value privileges(Json::arrayValue);
      for (const std::string& privilege : privileges_)
        privileges.append(privilege);
      message["privileges"] = privileges;
    }
  }
  message["agent"] = GetPlatformName();
  message["sdkversion"] = kSdkVersion;
  message["supporttcc"] = true;
  int64_t reconnect_token = reconnect_token_;
  if (reconnect_token > 0)
    message["reconntoken"] = static_cast<Json::Int64>(reconnect_token);
  int msg_sn = msg_sn_;
  if (msg_sn > 0)
    message["msgsn"] = msg_sn;
  SendFrame("auth", message);
}

void ISignalSession::OnDisconnected(const std::string& reason, int code) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnDisconnected reason:" << reason
                   << ", code:" << code;
  if (state_ == 1 && code == kClientClosedCode) {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnDisconnected skip callback "
                        "when receive client closed";
    return;
  }
  state_ = 3;
  SetAuthFlag(false);
  std::string node_info;
  {
    std::lock_guard<std::mutex> lock(node_info_lock_);
    node_info.swap(node_info_);
  }
  if (destroying_)
    return;
  if (SignalListener* listener = Main())
    listener->OnDisconnectResponse(reason, code, node_info);
}

void ISignalSession::OnConnectInfo(int dns_resolve_ms,
                                   bool dns_resolved,
                                   std::string address,
                                   const char* node_info,
                                   int connect_ms,
                                   bool connect_ok,
                                   int result_code,
                                   const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(node_info_lock_);
    node_info_ = node_info ? node_info : "";
  }
  if (destroying_)
    return;
  if (SignalListener* listener = Main()) {
    listener->OnConnectInfoResponse(dns_resolve_ms, dns_resolved,
                                    std::move(address), node_info, connect_ms,
                                    connect_ok, result_code, message);
  }
}

void ISignalSession::OnHandshakeInfo(int handshake_ms, bool handshake_ok) {
  if (destroying_)
    return;
  if (SignalListener* listener = Main())
    listener->OnHandshakeInfoResponse(handshake_ms, handshake_ok);
}

void ISignalSession::Heartbeat() {
  int64_t now = rtc::TimeMillis();
  if (IsConnected() && now - last_recv_ms_ > kSilenceBeforePingMs) {
    if (!ping_sent_) {
      if (WinnerConnected())
        SendText("ping={}");
      ping_sent_ = true;
      thread_->PostDelayed(kPingAnswerMs, this, kHeartbeat);
      return;
    }
    ping_sent_ = false;
    OnDisconnected("Signal connection lost, ping pong timeout", -1);
  }
  thread_->PostDelayed(kHeartbeatIntervalMs, this, kHeartbeat);
}

int ISignalSession::Leave() {
  authed_ = false;
  publish_listener_ = nullptr;
  subscribe_listener_ = nullptr;
  int result = 0;
  if (WinnerConnected()) {
    ContextPtr winner = Winner();
    winner->transport_->SendData(kDisconnectText);
    winner->transport_->Disconnect();
  } else {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::Leave not connected.";
    result = kSignalNotSignedIn;
  }
  state_ = 3;
  // The left connection is no winner any more: a later Reconnect must not
  // reuse it, and its late events speak for no attempt.
  DropAllAttempts();
  return result;
}

void ISignalSession::DropAllAttempts() {
  std::map<int, ContextPtr> attempts;
  {
    std::lock_guard<std::mutex> lock(contexts_lock_);
    attempts.swap(contexts_);
    current_context_.reset();
    winner_ = nullptr;
    last_backup_id_ = -1;
    ++attempts_epoch_;
  }
  for (auto& entry : attempts)
    entry.second->Detach();
  // Destroying the attempts joins their transports' workers, outside every
  // session lock.
  attempts.clear();
}

std::string ISignalSession::NewRpcId() {
  std::string id;
  std::lock_guard<std::mutex> lock(rpc_lock_);
  for (int draw = 0; draw < 2; ++draw) {
    uint64_t x = rpc_rand_state_;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    rpc_rand_state_ = x;
    uint64_t output = x * 0x2545F4914F6CDD1Dull;
    char text[16];
    snprintf(text, sizeof(text), "%" PRIx32,
             static_cast<uint32_t>(output & 0xFFFFFFFFu));
    id += text;
  }
  return id;
}

std::string ISignalSession::GetCmdType(const std::string& frame) {
  if (frame.size() < 2)
    return std::string();
  size_t equals = frame.find('=', 1);
  if (equals == std::string::npos)
    return std::string();
  return frame.substr(0, equals);
}

}  // namespace zelvo
