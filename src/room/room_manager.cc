#include "src/room/room_manager.h"

#include <json/json.h>

#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/field_trial_switches.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_service_client.h"
#include "src/room/room_token.h"
#include "src/rtc/peer_connection_manager.h"
#include "src/rtc/peer_connection_publish.h"
#include "src/rtc/peer_connection_subscribe.h"
#include "src/sdk/media_factory_interface.h"
#include "src/sdk/platform_internal.h"
#include "src/signal/signal_node.h"
#include "src/signal/signal_publish_manager.h"
#include "src/signal/signal_subscribe_manager.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

constexpr char kAgent[] = "Linux";
constexpr int kTokenErrorCode = 10001;
constexpr int kAuthRetryMs = 500;

int StateValue(ZVConnectionState state) {
  return static_cast<int>(state);
}

// The auth path with the room token left out, for the log.
std::string RedactedPath(const std::string& path) {
  const size_t token = path.find("&token=");
  if (token == std::string::npos)
    return path;
  return path.substr(0, token + 7) + RedactedToken(path.substr(token + 7));
}

}  // namespace

RoomManager::RoomManager(const ZVRTCSetting& setting,
                         SessionFactory session_factory)
    : setting_(setting) {
  signal_session_ =
      session_factory ? session_factory() : CreateSignalInterface();
  if (signal_session_)
    signal_session_->SetListener(this);
  QosManager::GetInstance().ReportInit(false);
  QosManager::GetInstance().ReportDefaultSetting(setting_);
  signal_engine_ = std::make_shared<rtc::TaskQueue>("ZVSignalEngine");
}

RoomManager::~RoomManager() {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::~RoomManager +";
  auto_rejoin_ = false;
  // A room destroyed while joined leaves its session first, so that the
  // session hands no late answer to the managers released next.
  if (signal_session_)
    signal_session_->Leave();
  // The managers go first: their threads use the connections and the
  // session, and their result jobs find them gone.
  ReleaseSignalManagers();
  left_ = true;
  // Wake a rejoin wait, then stop the engine queue: its running job ends and
  // queued ones (an auth retry among them) are dropped. Only then is the
  // session released, so no job runs into a released session.
  leave_event_.Set();
  // Jobs still queued find this flag cleared and run nothing, also when the
  // queue outlives this object.
  *alive_ = false;
  std::shared_ptr<rtc::TaskQueue> engine;
  {
    std::lock_guard<std::mutex> lock(engine_mutex_);
    engine = std::move(signal_engine_);
  }
  if (engine && engine->IsCurrent())
    RetireEngineQueue(std::move(engine));
  else
    engine.reset();

  capability_connection_.reset();
  publish_connection_.reset();
  subscribe_connection_.reset();
  media_factory_.reset();
  pc_factory_ = nullptr;
  if (signal_session_) {
    signal_session_->SetListener(nullptr);
    DestroySignalInterface(&signal_session_);
  }
  QosManager::GetInstance().ReportUnInit();
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::~RoomManager -";
}

// Field-trial switches.

void RoomManager::EnableAec3(bool enable) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::EnableAec3 enable:"
                   << (enable ? 1 : 0);
  FieldTrialSwitches::Set(FieldTrialSwitches::kAec3, enable);
}
void RoomManager::SetFieldTrialMaintainResolution(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kMaintainResolution, enable);
}
void RoomManager::SetFieldTrialAudioRed(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kAudioRed, enable);
}
void RoomManager::SetFieldTrialRsFec(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kRsFec, enable);
}
void RoomManager::SetFieldTrialRsFecAdvertised(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kRsFecAdvertised, enable);
}
void RoomManager::SetFieldTrialD3dCapturer(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kD3dCapturer, enable);
}
void RoomManager::SetFieldTrialApmMultiBand(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kApmMultiBand, enable);
}
void RoomManager::SetFieldTrialForceLowSamplerate(bool enable) {
  FieldTrialSwitches::Set(FieldTrialSwitches::kForceLowSamplerate, enable);
}

// Wiring, setters and getters.

void RoomManager::CreatePeerConnectionObjects(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  pc_factory_ = factory;
  capability_connection_ =
      std::make_shared<PeerConnectionManager>(factory, nullptr, false);
  capability_connection_->SetTransportPolicy(setting_.transport_policy);
  publish_connection_ = std::make_shared<PeerConnectionPublish>(factory, this);
  publish_connection_->SetTransportPolicy(setting_.transport_policy);
  subscribe_connection_ =
      std::make_shared<PeerConnectionSubscribe>(factory, this);
  subscribe_connection_->SetTransportPolicy(setting_.transport_policy);
  media_factory_ = CreateMediaFactory();
}

std::shared_ptr<MediaFactoryInterface> RoomManager::GetMediaFactory() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return media_factory_;
}

void RoomManager::SetClientConfig(ZVRTCClientConfig config) {
  client_mode_ = static_cast<int>(config.mode);
  client_role_ = static_cast<int>(config.role);
}

void RoomManager::SetClientEventListener(ZVClientEventListener* listener) {
  ZVClientEventListener* const old = client_event_listener_.exchange(listener);
  ShareClientEventListener(listener);
  if (old && old != listener)
    WaitOutEngineCallbacks();
}

void RoomManager::DetachClientEventListener(ZVClientEventListener* listener) {
  ZVClientEventListener* expected = listener;
  if (!listener ||
      !client_event_listener_.compare_exchange_strong(expected, nullptr)) {
    return;
  }
  ShareClientEventListener(nullptr);
  WaitOutEngineCallbacks();
}

void RoomManager::ShareClientEventListener(ZVClientEventListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (publish_manager_)
    publish_manager_->SetClientEventListener(listener);
  if (subscribe_manager_)
    subscribe_manager_->SetClientEventListener(listener);
}

void RoomManager::WaitOutEngineCallbacks() {
  // Callbacks run on the engine queue and read their listener (or their
  // client's flag) when they run: one that read it before it was let go of
  // returns before an empty job posted now.
  std::shared_ptr<rtc::TaskQueue> engine;
  {
    std::lock_guard<std::mutex> lock(engine_mutex_);
    engine = signal_engine_;
  }
  if (!engine || engine->IsCurrent())
    return;
  rtc::Event passed;
  engine->PostTask([&passed] { passed.Set(); });
  passed.Wait(rtc::Event::kForever);
}

void RoomManager::SetLiveStreamingListener(ZVLiveStreamingListener* listener) {
  ZVLiveStreamingListener* const old =
      live_streaming_listener_.exchange(listener);
  // Its callbacks run on the engine queue, as the client listener's do.
  if (old && old != listener)
    WaitOutEngineCallbacks();
}

void RoomManager::DetachLiveStreamingListener(
    ZVLiveStreamingListener* listener) {
  ZVLiveStreamingListener* expected = listener;
  if (listener &&
      live_streaming_listener_.compare_exchange_strong(expected, nullptr)) {
    WaitOutEngineCallbacks();
  }
}

void RoomManager::SetAutoSubscribe(bool auto_subscribe) {
  auto_subscribe_ = auto_subscribe;
}

rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
RoomManager::GetPeerConnectionFactory() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return pc_factory_;
}

std::string RoomManager::user_id() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return user_id_;
}

// Posting.

void RoomManager::Post(std::function<void()> job, uint32_t delay_ms) {
  auto guarded = [alive = alive_, job = std::move(job)] {
    if (*alive)
      job();
  };
  std::lock_guard<std::mutex> lock(engine_mutex_);
  if (!signal_engine_)
    return;
  if (delay_ms == 0)
    signal_engine_->PostTask(std::move(guarded));
  else
    signal_engine_->PostDelayedTask(std::move(guarded), delay_ms);
}

void RoomManager::RetireEngineQueue(std::shared_ptr<rtc::TaskQueue> engine) {
  // The application destroyed the room manager from one of its callbacks:
  // a queue cannot stop itself, so a queue of its own stops it once the
  // running callback has returned. That queue is made at the first such
  // destruction and kept for the process's life.
  static rtc::TaskQueue* const retirer = new rtc::TaskQueue("ZVEngineRetirer");
  retirer->PostTask([engine = std::move(engine)]() mutable { engine.reset(); });
}

void RoomManager::PostToClient(
    std::function<void(ZVClientEventListener*)> call) {
  if (!client_event_listener_)
    return;
  Post([this, call = std::move(call)] {
    if (ZVClientEventListener* listener = client_event_listener_)
      call(listener);
  });
}

// Connection state.

void RoomManager::PostConnectionStateChanged(
    ZVConnectionState state,
    const ZVConnectionDisconnectedInfo* info) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::PostConnectionStateChanged state: "
                   << StateValue(state) << " info "
                   << static_cast<const void*>(info);
  const ZVConnectionState old_state = connection_state_.exchange(state);
  if (old_state == state && !(info && info->error_code != 0))
    return;
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::PostConnectionStateChanged "
                      "state from "
                   << StateValue(old_state) << " => " << StateValue(state);
  if (client_event_listener_) {
    std::shared_ptr<ZVConnectionDisconnectedInfo> copy;
    if (info)
      copy = std::make_shared<ZVConnectionDisconnectedInfo>(*info);
    PostToClient([state, copy](ZVClientEventListener* listener) {
      listener->OnConnectionStateChanged(state, copy.get());
    });
  }
  QosManager::GetInstance().ReportRoomStateChanged(
      StateValue(state), info ? info->error_message : std::string(),
      info ? info->error_code : 0);
}

// Room token and room service.

bool RoomManager::ParseRoomToken(const std::string& room_token) {
  RoomToken token;
  std::string message;
  if (RoomToken::Parse(room_token, "zelvo::RoomManager::ParseRoomToken", &token,
                       &message)) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    user_id_ = token.user_id;
    app_id_ = token.app_id;
    room_name_ = token.room_name;
    return true;
  }
  ZVConnectionDisconnectedInfo info;
  info.reason = ZVConnectionDisconnectedInfo::kError;
  info.error_code = kTokenErrorCode;
  info.error_message = message;
  {
    std::lock_guard<std::mutex> lock(disconnected_info_mutex_);
    disconnected_info_ = info;
  }
  PostConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
  QosManager::GetInstance().ReportJoinRoomResult(join_start_time_,
                                                 kTokenErrorCode, message, "");
  join_start_time_ = 0;
  return false;
}

std::map<std::string, std::string> RoomManager::ParseRelayRoomToken(
    const std::string& room_token) {
  return RoomToken::ParseRelay(room_token,
                               "zelvo::RoomManager::ParseRelayRoomToken");
}

std::string RoomManager::GetRelayToken(const std::string& app_id,
                                       const std::string& room_name,
                                       const std::string& user_id,
                                       const std::string& room_token) {
  return MakeRoomServiceClient().GetRelayToken(app_id, room_name, user_id,
                                               room_token);
}

void RoomManager::ReportAuth(int error_code,
                             int network_code,
                             const std::string& message,
                             const std::string& room_token,
                             const std::string& auth_url) {
  std::string access_token;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    access_token = access_token_;
  }
  QosManager::GetInstance().ReportMCSAuth(
      attempt_start_time_, 0, kAgent, auth_url, error_code, network_code,
      message, room_token, access_token, ++auth_fire_count_);
}

void RoomManager::FailJoin(int code,
                           int http_status,
                           const std::string& message,
                           const std::string& room_token,
                           const std::string& auth_url) {
  ReportAuth(code, http_status, message, room_token, auth_url);
  QosManager::GetInstance().ReportJoinRoomResult(join_start_time_, code,
                                                 message, "");
  join_start_time_ = 0;
  ZVConnectionDisconnectedInfo info;
  info.reason = ZVConnectionDisconnectedInfo::kError;
  info.error_code = code;
  info.error_message = message;
  {
    std::lock_guard<std::mutex> lock(disconnected_info_mutex_);
    disconnected_info_ = info;
  }
  PostConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
}

std::vector<std::shared_ptr<SignalNode>> RoomManager::NodesOf(
    const std::vector<SignalServerEntry>& servers) {
  std::vector<std::shared_ptr<SignalNode>> nodes;
  for (const SignalServerEntry& server : servers) {
    nodes.push_back(std::make_shared<SignalNode>(server.type, server.url,
                                                 server.score, server.ips));
  }
  return nodes;
}

RoomServiceClient RoomManager::MakeRoomServiceClient() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (room_service_host_.empty())
    return RoomServiceClient();
  return RoomServiceClient(room_service_host_, room_service_ca_file_);
}

void RoomManager::SetRoomServiceForTesting(const std::string& host,
                                           const std::string& ca_file) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  room_service_host_ = host;
  room_service_ca_file_ = ca_file;
}

bool RoomManager::Superseded(uint64_t generation) const {
  return left_ || join_generation_ != generation;
}

void RoomManager::GetRealTokenAsyn(const std::string& app_id,
                                   const std::string& room_name,
                                   const std::string& user_id,
                                   const std::string& room_token,
                                   const std::string& user_data,
                                   uint64_t generation) {
  constexpr char kName[] = "zelvo::RoomManager::GetRealTokenAsyn";
  // A Leave, or a Leave and a new Join, ends this job: it must not join the
  // room of an earlier Join. Join itself reported kConnecting, so the state
  // and the job always agree.
  if (Superseded(generation)) {
    RTC_LOG(LS_INFO) << kName << " superseded by a later Leave or Join.";
    return;
  }
  if (connection_state_ != ZVConnectionState::kConnecting) {
    RTC_LOG(LS_WARNING) << kName << " in invalid state "
                        << StateValue(connection_state_);
    return;
  }

  auto request = std::make_shared<AuthRequest>();
  const RoomServiceClient client = MakeRoomServiceClient();
  request->host = client.host_port();
  request->ca_file = client.ca_file();
  request->auth_url = "https://" + client.host_port() + "/v3/apps/" + app_id +
                      "/rooms/" + room_name + "/auth";
  request->path =
      RoomServiceClient::AuthPath(app_id, room_name, user_id, room_token);
  request->room_token = room_token;
  request->user_data = user_data;
  request->generation = generation;
  if (request->path.empty()) {
    RTC_LOG(LS_ERROR) << kName << " auth request too long, refused.";
    FailJoin(kTokenErrorCode, -1, "Auth request too long!", room_token,
             request->auth_url);
    return;
  }
  RTC_LOG(LS_INFO) << kName
                   << " GetAccessToken:" << RedactedPath(request->path);
  RequestAccessToken(request);
}

void RoomManager::RequestAccessToken(
    const std::shared_ptr<const AuthRequest>& request) {
  constexpr char kName[] = "zelvo::RoomManager::GetRealTokenAsyn";
  if (Superseded(request->generation)) {
    RTC_LOG(LS_INFO) << kName << " auth retry ended by a later Leave or Join.";
    return;
  }
  attempt_start_time_ = rtc::TimeMillis();
  const RoomServiceClient::Answer answer =
      RoomServiceClient(request->host, request->ca_file).Get(request->path);
  // A Leave while the request was under way wins over its answer.
  if (Superseded(request->generation)) {
    RTC_LOG(LS_INFO) << kName << " answer after leave, ignored.";
    return;
  }
  if (!answer.answered) {
    RetryAccessToken(request, answer);
    return;
  }

  const AuthAnswer auth = AuthAnswer::Read(answer.status, answer.body, kName);
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    access_token_ = auth.access_token;
  }
  if (auth.code != 0) {
    FailJoin(auth.code, answer.status, auth.message, request->room_token,
             request->auth_url);
    return;
  }

  // The capability offer is optional: without a peer-connection factory
  // the join goes ahead without one. It is made before the mutex is taken,
  // because it waits for the kit's signalling thread.
  std::shared_ptr<PeerConnectionManager> capability;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    capability = capability_connection_;
  }
  const std::string capability_offer =
      capability ? capability->OnRequestOffer(false, false) : std::string();
  if (Superseded(request->generation)) {
    RTC_LOG(LS_INFO) << kName << " left while the offer was made.";
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A Leave may have come while the offer was made.
    if (Superseded(request->generation))
      return;
    user_data_ = request->user_data;
    if (signal_session_) {
      signal_session_->Join(NodesOf(auth.servers), access_token_,
                            request->user_data, capability_offer);
    }
  }
  ReportAuth(0, 200, "", request->room_token, request->auth_url);
  auth_fire_count_ = 0;
}

void RoomManager::RetryAccessToken(
    const std::shared_ptr<const AuthRequest>& request,
    const RoomServiceClient::Answer& answer) {
  constexpr char kName[] = "zelvo::RoomManager::GetRealTokenAsyn";
  RTC_LOG(LS_WARNING) << kName << " Http Request no response, retry! ("
                      << answer.failure << ")";
  if (answer.untrusted) {
    // Asking again cannot make the certificate trusted.
    FailJoin(kZVErrorServerUntrusted, -1,
             "Server certificate not trusted: " + answer.failure,
             request->room_token, request->auth_url);
    return;
  }
  ReportAuth(-1, -1, "Http Request no respone!", request->room_token,
             request->auth_url);
  // A delayed re-post rather than a wait, so that callback jobs and a
  // Leave's report are not held behind the retries.
  Post([this, request] { RequestAccessToken(request); }, kAuthRetryMs);
}

// Join and leave.

void RoomManager::Join(const std::string& room_token,
                       const std::string& user_data) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::Join room token:"
                   << RedactedToken(room_token) << " user data:" << user_data;
  if (connection_state_ != ZVConnectionState::kDisconnected) {
    QosManager::GetInstance().ReportJoinRoom(room_token, user_data, 0, 0, 0);
    RefuseJoinWhileLive(room_token);
    return;
  }
  join_start_time_ = rtc::TimeMillis();
  QosManager::GetInstance().ReportJoinRoom(room_token, user_data, 0, 0, 0);
  if (!ParseRoomToken(room_token))
    return;

  leave_event_.Set();
  if (signal_session_)
    signal_session_->Leave();
  QosManager::GetInstance().SetUserBase(app_id_, user_id_, room_name_);
  left_ = false;
  auto_rejoin_ = true;
  reconnecting_ = false;
  // The join is under way from here: a second Join is refused as one while
  // live, and a Leave reports its end, whether or not the auth job has run.
  const uint64_t generation = ++join_generation_;
  PostConnectionStateChanged(ZVConnectionState::kConnecting, nullptr);
  Post([this, app = app_id_, room = room_name_, user = user_id_,
        token = room_token, data = user_data, generation] {
    GetRealTokenAsyn(app, room, user, token, data, generation);
  });
}

void RoomManager::RefuseJoinWhileLive(const std::string& room_token) {
  // The live session is left alone, whatever the token says: its ids stay
  // and its state is not reported as lost. An unreadable token is still
  // reported, with the state as it is.
  const ZVConnectionState state = connection_state_;
  RoomToken token;
  std::string message;
  if (!RoomToken::Parse(room_token, "zelvo::RoomManager::Join", &token,
                        &message)) {
    // Posted as is: the state itself does not change here.
    auto info = std::make_shared<ZVConnectionDisconnectedInfo>();
    info->reason = ZVConnectionDisconnectedInfo::kError;
    info->error_code = kTokenErrorCode;
    info->error_message = message;
    PostToClient([state, info](ZVClientEventListener* listener) {
      listener->OnConnectionStateChanged(state, info.get());
    });
    QosManager::GetInstance().ReportRoomStateChanged(StateValue(state), message,
                                                     kTokenErrorCode);
    QosManager::GetInstance().ReportJoinRoomResult(
        rtc::TimeMillis(), kTokenErrorCode, message, "");
  }
  RTC_LOG(LS_WARNING) << "zelvo::RoomManager::Join join in invalid state "
                      << StateValue(state);
}

void RoomManager::Leave() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RTC_LOG(LS_INFO) << "zelvo::RoomManager::Leave +";
    if (left_) {
      RTC_LOG(LS_INFO) << "zelvo::RoomManager::Leave already leaved the room, "
                          "please join first!";
      return;
    }
    auto_rejoin_ = false;
    reconnecting_ = false;
    left_ = true;
    ++join_generation_;
    leave_event_.Set();
    if (publish_manager_)
      publish_manager_->ClosePC();
    if (subscribe_manager_)
      subscribe_manager_->ClosePC();
    if (signal_session_)
      signal_session_->Leave();
    QosManager::GetInstance().ReportLeaveRoom(0);
    if (join_start_time_ != 0) {
      QosManager::GetInstance().ReportJoinRoomResult(
          join_start_time_, -2, "Leave before join success", "");
      join_start_time_ = 0;
    }
    ClearUserInfoList();
    ClearRemoteVideoTracks();
    ClearRemoteAudioTracks();
    ClearRemoteTrackRecords();
  }
  // Outside the mutex: stopping their threads may wait for the kit.
  ReleaseSignalManagers();
  if (connection_state_ != ZVConnectionState::kDisconnected) {
    ZVConnectionDisconnectedInfo info;
    {
      std::lock_guard<std::mutex> info_lock(disconnected_info_mutex_);
      disconnected_info_ = info;
    }
    PostConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
  }
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::Leave -";
}

}  // namespace zelvo
