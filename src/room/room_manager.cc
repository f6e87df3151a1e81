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
#include "src/signal/signal_node.h"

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
  left_ = true;
  // Wake a rejoin wait and end the auth job's retries, then stop the engine
  // queue: its running job ends and queued ones are dropped. Only then is the
  // session released, so no job runs into a released session.
  leave_event_.Set();
  stop_event_.Set();
  std::shared_ptr<rtc::TaskQueue> engine;
  {
    std::lock_guard<std::mutex> lock(engine_mutex_);
    engine = std::move(signal_engine_);
  }
  engine.reset();

  capability_connection_.reset();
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
}

void RoomManager::SetClientConfig(ZVRTCClientConfig config) {
  client_mode_ = static_cast<int>(config.mode);
  client_role_ = static_cast<int>(config.role);
}

void RoomManager::SetClientEventListener(ZVClientEventListener* listener) {
  client_event_listener_ = listener;
}

void RoomManager::SetLiveStreamingListener(ZVLiveStreamingListener* listener) {
  live_streaming_listener_ = listener;
}

void RoomManager::SetAutoSubscribe(bool auto_subscribe) {
  auto_subscribe_ = auto_subscribe;
}

void RoomManager::SetSubscribeProfile(ZVTrackInfo* track, int profile) {
  // Layers are chosen through the subscribe manager, which exists only once
  // a subscription was made; before that there is nothing to change.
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
  std::lock_guard<std::mutex> lock(engine_mutex_);
  if (!signal_engine_)
    return;
  if (delay_ms == 0)
    signal_engine_->PostTask(std::move(job));
  else
    signal_engine_->PostDelayedTask(std::move(job), delay_ms);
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
  return RoomServiceClient().GetRelayToken(app_id, room_name, user_id,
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

void RoomManager::GetRealTokenAsyn(const std::string& app_id,
                                   const std::string& room_name,
                                   const std::string& user_id,
                                   const std::string& room_token,
                                   const std::string& user_data,
                                   uint64_t leave_count) {
  constexpr char kName[] = "zelvo::RoomManager::GetRealTokenAsyn";
  // A Leave, or a Leave and a new Join, ends this job: it must not join the
  // room of an earlier Join.
  auto superseded = [this, leave_count] {
    return left_ || leave_count_ != leave_count;
  };
  if (connection_state_ != ZVConnectionState::kDisconnected) {
    RTC_LOG(LS_WARNING) << kName << " in invalid state "
                        << StateValue(connection_state_);
    return;
  }
  if (!left_)
    PostConnectionStateChanged(ZVConnectionState::kConnecting, nullptr);

  RoomServiceClient client;
  const std::string auth_url = "https://" + client.host_port() + "/v3/apps/" +
                               app_id + "/rooms/" + room_name + "/auth";
  const std::string path =
      RoomServiceClient::AuthPath(app_id, room_name, user_id, room_token);
  if (path.empty()) {
    RTC_LOG(LS_ERROR) << kName << " auth request too long, refused.";
    FailJoin(kTokenErrorCode, -1, "Auth request too long!", room_token,
             auth_url);
    return;
  }
  RTC_LOG(LS_INFO) << kName << " GetAccessToken:" << RedactedPath(path);

  RoomServiceClient::Answer answer;
  for (;;) {
    attempt_start_time_ = rtc::TimeMillis();
    answer = client.Get(path);
    if (answer.answered)
      break;
    RTC_LOG(LS_WARNING) << kName << " Http Request no response, retry!";
    if (stop_event_.Wait(kAuthRetryMs))
      return;  // the room manager is going away
    ReportAuth(-1, -1, "Http Request no respone!", room_token, auth_url);
    if (superseded())
      return;
  }
  // A Leave while the request was under way wins over its answer.
  if (superseded()) {
    RTC_LOG(LS_INFO) << kName << " answer after leave, ignored.";
    return;
  }

  const AuthAnswer auth = AuthAnswer::Read(answer.status, answer.body, kName);
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    access_token_ = auth.access_token;
  }
  if (auth.code != 0) {
    FailJoin(auth.code, answer.status, auth.message, room_token, auth_url);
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
  if (superseded()) {
    RTC_LOG(LS_INFO) << kName << " left while the offer was made.";
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    user_data_ = user_data;
    if (signal_session_) {
      signal_session_->Join(NodesOf(auth.servers), access_token_, user_data,
                            capability_offer);
    }
  }
  ReportAuth(0, 200, "", room_token, auth_url);
  auth_fire_count_ = 0;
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
  const uint64_t leave_count = leave_count_;
  Post([this, app = app_id_, room = room_name_, user = user_id_,
        token = room_token, data = user_data, leave_count] {
    GetRealTokenAsyn(app, room, user, token, data, leave_count);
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
  ++leave_count_;
  leave_event_.Set();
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
