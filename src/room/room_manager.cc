#include "src/room/room_manager.h"

#include <json/json.h>

#include <algorithm>
#include <set>
#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_service_client.h"
#include "src/room/room_token.h"
#include "src/room/zv_remote_track_impl.h"
#include "src/rtc/field_trial_switches.h"
#include "src/rtc/peer_connection_manager.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/signal_node.h"

namespace zelvo {
namespace {

constexpr char kAgent[] = "Linux";
constexpr int kTokenErrorCode = 10001;
constexpr int kAuthRetryMs = 500;
constexpr int kRejoinWaitMs = 1000;
constexpr uint32_t kAuthResRetryMs = 1000;
constexpr int64_t kSlowJoinMs = 30000;

bool IsFatalAuthCode(int code) {
  switch (code) {
    case 10001:
    case 10002:
    case 10004:
    case 10011:
    case 10012:
    case 10022:
    case 10052:
    case 10053:
    case 10054:
      return true;
    default:
      return false;
  }
}

// The session hands its track records over with the call; they are freed
// when the handling is done.
class OwnedTrackList {
 public:
  explicit OwnedTrackList(const std::list<ZVTrackInfo*>& tracks)
      : tracks_(tracks) {}
  ~OwnedTrackList() {
    for (ZVTrackInfo* track : tracks_)
      DeleteTrackInfo(track);
  }

 private:
  const std::list<ZVTrackInfo*>& tracks_;
};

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
  const std::string auth_url = "https://" + client.host() + "/v3/apps/" +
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

  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    user_data_ = user_data;
    // The capability offer is optional: without a peer-connection factory
    // the join goes ahead without one.
    std::string capability_offer;
    if (capability_connection_)
      capability_offer = capability_connection_->OnRequestOffer(false, false);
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
    // A live session is left alone, whatever the token says.
    RTC_LOG(LS_WARNING) << "zelvo::RoomManager::Join join in invalid state "
                        << StateValue(connection_state_);
    QosManager::GetInstance().ReportJoinRoom(room_token, user_data, 0, 0, 0);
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

// Remote tracks.

void RoomManager::HandleRemoveTracks(const std::list<ZVTrackInfo*>& tracks) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleRemoveTracks";
  const std::string own_id = user_id();
  std::set<std::string> video_ids;
  std::set<std::string> audio_ids;
  for (const ZVTrackInfo* track : tracks) {
    if (!track || track->user_id == own_id)
      continue;
    if (track->kind == "video")
      video_ids.insert(track->track_id);
    else if (track->kind == "audio")
      audio_ids.insert(track->track_id);
  }
  // An empty list is the room without tracks: every recorded track goes,
  // also those of users who left while the connection was down.
  std::list<std::string> removed;
  for (const auto& entry : GetRemoteVideoTracks()) {
    if (!video_ids.count(entry.first))
      removed.push_back(entry.first);
  }
  for (const auto& entry : GetRemoteAudioTracks()) {
    if (!audio_ids.count(entry.first))
      removed.push_back(entry.first);
  }
  if (removed.empty())
    return;
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleRemoveTracks remote remove "
                      "track size :"
                   << removed.size();
  RemoveRemoteTracks(removed, true);
}

void RoomManager::HandleAddTracks(const std::list<ZVTrackInfo*>& tracks) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleAddTracks";
  if (tracks.empty())
    return;
  const std::string own_id = user_id();
  std::list<ZVTrackInfo*> added;
  for (ZVTrackInfo* track : tracks) {
    if (!track || track->user_id == own_id)
      continue;
    if (track->kind == "video") {
      if (GetRemoteVideoTrack(track->track_id)) {
        RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleAddTracks already "
                            "record current video track";
        continue;
      }
    } else if (track->kind == "audio") {
      if (GetRemoteAudioTrack(track->track_id)) {
        RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleAddTracks already "
                            "record current audio track";
        continue;
      }
    } else {
      continue;
    }
    added.push_back(track);
  }
  if (added.empty())
    return;
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleAddTracks remote add track "
                      "size :"
                   << added.size();
  AddRemoteTracks(added);
}

void RoomManager::AddRemoteTracks(const std::list<ZVTrackInfo*>& tracks) {
  const std::string own_id = user_id();
  for (const ZVRemoteUserInfo& user : GetUserInfoList()) {
    std::list<std::shared_ptr<ZVRemoteTrack>> made;
    for (const ZVTrackInfo* track : tracks) {
      if (!track || track->user_id == own_id || track->user_id != user.user_id)
        continue;
      auto internal = std::make_shared<ZVTrackInternal>(this);
      internal->SetTrackInfo(*track);
      internal->GetTrackInfo()->side = 2;
      if (track->kind == "video") {
        auto object = std::make_shared<ZVRemoteVideoTrackImpl>(internal);
        AddRemoteVideoTrack(track->track_id, object);
        made.push_back(object);
      } else {
        auto object = std::make_shared<ZVRemoteAudioTrackImpl>(internal);
        AddRemoteAudioTrack(track->track_id, object);
        made.push_back(object);
      }
      AddTrackRecord(kRemoteRecords, track->track_id, internal);
    }
    if (made.empty() || !client_event_listener_)
      continue;
    PostToClient(
        [this, user_id = user.user_id, made](ZVClientEventListener* listener) {
          // Only what the store still holds: a Leave in between removed the
          // rest.
          std::list<ZVRemoteTrack*> tracks;
          for (const auto& track : made) {
            if (IsStored(track))
              tracks.push_back(track.get());
          }
          if (!tracks.empty())
            listener->OnUserPublished(user_id, tracks);
        });
  }
}

void RoomManager::RemoveRemoteTracks(const std::list<std::string>& track_ids,
                                     bool departed_users_too) {
  // Group the removed tracks by their users, in user-list order; tracks of
  // users no longer listed follow when asked for.
  std::list<std::string> user_order;
  for (const ZVRemoteUserInfo& user : GetUserInfoList())
    user_order.push_back(user.user_id);
  std::map<std::string, std::list<std::shared_ptr<ZVRemoteTrack>>> by_user;
  for (const std::string& id : track_ids) {
    if (auto video = GetRemoteVideoTrack(id))
      by_user[video->GetUserID()].push_back(
          std::dynamic_pointer_cast<ZVRemoteTrack>(video));
    if (auto audio = GetRemoteAudioTrack(id))
      by_user[audio->GetUserID()].push_back(
          std::dynamic_pointer_cast<ZVRemoteTrack>(audio));
  }
  if (departed_users_too) {
    for (const auto& entry : by_user) {
      if (std::find(user_order.begin(), user_order.end(), entry.first) ==
          user_order.end())
        user_order.push_back(entry.first);
    }
  }
  for (const std::string& user : user_order) {
    auto found = by_user.find(user);
    if (found == by_user.end())
      continue;
    Post([this, user, tracks = found->second, track_ids] {
      // Only what the store still holds: a Leave in between removed the
      // rest. The objects stay valid until the callback has returned.
      std::list<std::shared_ptr<ZVRemoteTrack>> stored;
      std::list<ZVRemoteTrack*> listed;
      for (const auto& track : tracks) {
        if (IsStored(track)) {
          stored.push_back(track);
          listed.push_back(track.get());
        }
      }
      if (listed.empty())
        return;
      if (ZVClientEventListener* listener = client_event_listener_)
        listener->OnUserUnpublished(user, listed);
      for (const auto& track : stored) {
        if (track->IsVideo())
          RemoveRemoteVideoTrack(track->GetTrackID());
        else
          RemoveRemoteAudioTrack(track->GetTrackID());
        RemoveTrackRecord(kRemoteRecords, track->GetTrackID());
      }
    });
  }
}

bool RoomManager::IsStored(const std::shared_ptr<ZVRemoteTrack>& track) {
  const std::string& id = track->GetTrackID();
  if (track->IsVideo()) {
    return GetRemoteVideoTrack(id).get() ==
           dynamic_cast<ZVRemoteVideoTrack*>(track.get());
  }
  return GetRemoteAudioTrack(id).get() ==
         dynamic_cast<ZVRemoteAudioTrack*>(track.get());
}

// Signalling events.

void RoomManager::OnSignalConnected() {
  signal_connected_time_ = rtc::TimeMillis();
}

void RoomManager::OnDisconnectResponse(const std::string& reason,
                                       int code,
                                       const std::string& node_info) {
  constexpr char kName[] = "zelvo::RoomManager::OnDisconnectResponse";
  RTC_LOG(LS_INFO) << kName << " leave " << left_.load() << " rejoin "
                   << auto_rejoin_.load();
  auto report_left = [this] {
    ZVConnectionDisconnectedInfo info;
    {
      std::lock_guard<std::mutex> lock(disconnected_info_mutex_);
      disconnected_info_ = info;
    }
    PostConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
  };
  if (left_) {
    report_left();
    return;
  }
  if (!auto_rejoin_)
    return;
  {
    std::lock_guard<std::mutex> lock(engine_mutex_);
    if (!signal_engine_)
      return;
  }
  const int64_t join_start = join_start_time_;
  if (join_start != 0 && rtc::TimeMillis() - join_start >= kSlowJoinMs) {
    QosManager::GetInstance().ReportJoinRoomResult(
        join_start, -1, "It takes more than 30s to join room", "");
  }
  if (code != 1) {
    QosManager::GetInstance().ReportAbnormalDisconnect(code, reason, reason,
                                                       node_info);
  }
  leave_event_.Reset();
  leave_event_.Wait(kRejoinWaitMs);
  if (left_) {
    report_left();
    return;
  }
  PostConnectionStateChanged(ZVConnectionState::kReconnecting, nullptr);
  reconnecting_ = true;
  attempt_start_time_ = rtc::TimeMillis();
  Post([this] {
    if (signal_session_ && !left_)
      signal_session_->Reconnect();
  });
}

void RoomManager::OnJoinResponse(const std::string& node_info,
                                 int code,
                                 const std::string& error,
                                 const std::string& rpc_id,
                                 const std::list<ZVRemoteUserInfo>& players,
                                 const std::list<ZVTrackInfo*>& tracks,
                                 const std::list<std::string>& my_pubs,
                                 const std::list<std::string>& my_subs,
                                 const std::list<std::string>& merge_options,
                                 const std::list<std::string>& merge_jobs,
                                 const std::string& rtpcaps) {
  constexpr char kName[] = "zelvo::RoomManager::OnJoinResponse";
  const OwnedTrackList owned(tracks);
  RTC_LOG(LS_INFO) << kName << " code:" << code << ", err str:" << error
                   << ", rpc id:" << rpc_id << ", user size:" << players.size()
                   << ", tracks size:" << tracks.size()
                   << ", my pub size:" << my_pubs.size()
                   << ", my sub size:" << my_subs.size()
                   << ", merge opt size:" << merge_options.size()
                   << ", merge job size:" << merge_jobs.size()
                   << ", rtpcaps str size:" << rtpcaps.size();
  std::string access_token;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    access_token = access_token_;
  }
  QosManager::GetInstance().ReportSignalAuth(
      signal_connected_time_, 0, "", node_info, code, error, access_token);
  if (code != 0) {
    if (!IsFatalAuthCode(code)) {
      Post(
          [this] {
            // An attempt scheduled before a Leave is not made.
            if (left_ || !signal_session_)
              return;
            attempt_start_time_ = rtc::TimeMillis();
            signal_session_->Reconnect();
          },
          kAuthResRetryMs);
      return;
    }
    auto_rejoin_ = false;
    ZVConnectionDisconnectedInfo info;
    info.reason = code == 10011 ? ZVConnectionDisconnectedInfo::kJoinRefused
                                : ZVConnectionDisconnectedInfo::kError;
    info.error_code = SignalErrorToSdkError(code);
    info.error_message = error;
    {
      std::lock_guard<std::mutex> lock(disconnected_info_mutex_);
      disconnected_info_ = info;
    }
    PostConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
    QosManager::GetInstance().ReportJoinRoomResult(join_start_time_, code,
                                                   error, node_info);
    join_start_time_ = 0;
    return;
  }
  if (left_) {
    RTC_LOG(LS_INFO) << kName << " use already leaved";
    return;
  }

  const std::string own_id = user_id();
  ClearUserInfoList();
  for (const ZVRemoteUserInfo& player : players) {
    UpdateUserInfo(player, true);
    if (player.user_id == own_id)
      continue;
    PostToClient([player](ZVClientEventListener* listener) {
      listener->OnUserJoined(player.user_id, player.user_data);
    });
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    rtp_caps_ = rtpcaps;
    HandleRemoveTracks(tracks);
    HandleAddTracks(tracks);
  }
  PostConnectionStateChanged(reconnecting_ ? ZVConnectionState::kReconnected
                                           : ZVConnectionState::kConnected,
                             nullptr);
  QosManager::GetInstance().ReportJoinRoomResult(join_start_time_, 0, error,
                                                 node_info);
  reconnecting_ = false;
  join_start_time_ = 0;
}

void RoomManager::OnRecvDisconnectResponse(int code,
                                           const std::string& error,
                                           const std::string& kicked_id) {
  auto_rejoin_ = false;
  connection_state_ = ZVConnectionState::kDisconnected;
  if (!client_event_listener_)
    return;
  Post([this, code, error] {
    ZVConnectionDisconnectedInfo info;
    if (code == 10006) {
      info.reason = ZVConnectionDisconnectedInfo::kKickedOut;
      info.error_code = 0;
      info.error_message = "You have been kicked out by server!";
    } else {
      // Any other code is a disconnect by the server too, with its code.
      info.reason = ZVConnectionDisconnectedInfo::kServerDisconnected;
      info.error_code = code;
      info.error_message = error;
    }
    {
      std::lock_guard<std::mutex> lock(disconnected_info_mutex_);
      disconnected_info_ = info;
    }
    if (ZVClientEventListener* listener = client_event_listener_)
      listener->OnConnectionStateChanged(ZVConnectionState::kDisconnected,
                                         &info);
  });
}

void RoomManager::OnUserJoinResponse(const std::string& user_id,
                                     const std::string& user_data) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnUserJoinResponse user id:"
                   << user_id << ", user data:" << user_data;
  UpdateUserInfo({user_id, user_data}, true);
  PostToClient([user_id, user_data](ZVClientEventListener* listener) {
    listener->OnUserJoined(user_id, user_data);
  });
}

void RoomManager::OnUserLeaveResponse(const std::string& user_id) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnUserLeaveResponse user id:"
                   << user_id;
  RemoveUserInfo(user_id);
  PostToClient([user_id](ZVClientEventListener* listener) {
    listener->OnUserLeft(user_id);
  });
}

void RoomManager::OnRemoteAddTracksResponse(
    const std::list<ZVTrackInfo*>& tracks) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteAddTracksResponse";
  const OwnedTrackList owned(tracks);
  AddRemoteTracks(tracks);
}

void RoomManager::OnRemoteRemoveTracksResponse(
    const std::list<std::string>& track_ids) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteRemoveTracksResponse";
  RemoveRemoteTracks(track_ids);
}

void RoomManager::OnRecvKickoutResponse(const int& code,
                                        const std::string& error,
                                        const std::string& user_id) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRecvKickoutResponse response "
                      "code:"
                   << code << ", error str:" << error
                   << ", kicked out user id:" << user_id;
  QosManager::GetInstance().ReportKickoutUser(user_id, 0, code);
}

void RoomManager::OnRemoteTrackMutedResponse(const std::string& track_id,
                                             bool muted) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteTrackMutedResponse "
                      "track_id:"
                   << track_id << ", mute_flag:" << muted;
  RecordPtr record = GetTrackRecord(kRemoteRecords, track_id);
  if (!record)
    return;
  ZVTrackInfo* info = record->GetTrackInfo();
  info->muted = muted;
  if (info->video_track)
    info->video_track->set_enabled(!muted);
  else if (info->audio_track)
    info->audio_track->set_enabled(!muted);
  if (!info->info_changed_listener)
    return;
  Post([this, track_id, muted] {
    RecordPtr current = GetTrackRecord(kRemoteRecords, track_id);
    if (!current)
      return;
    ZVTrackInfo* info = current->GetTrackInfo();
    if (ZVTrackInfoChangedListener* listener = info->info_changed_listener)
      listener->OnMuteStateChanged(info->user_id, track_id, muted);
  });
}

void RoomManager::OnRecvMessageResponse(const ZVCustomMessage& message) {
  PostToClient([message](ZVClientEventListener* listener) {
    listener->OnMessageReceived(message);
  });
}

void RoomManager::OnRemoteStatisticsUpdated(
    const std::vector<StatisticsFromMessage>& statistics) {
  for (const StatisticsFromMessage& user : statistics) {
    for (const StatisticsFromMessage::TrackQos& track : user.tracks_qos) {
      RecordPtr record = GetTrackRecord(kRemoteRecords, track.track);
      if (!record) {
        RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteStatisticsUpdated "
                            "No internal track for "
                         << track.track;
        continue;
      }
      ZVTrackInfo* info = record->GetTrackInfo();
      info->stats.uplink_grade = user.networkGrade;
      info->stats.downlink_grade = user.networkGrade;
      info->stats.rtt_ms = track.rtt;
      info->stats.receive_loss_rate = track.lostRate;
    }
  }
}

void RoomManager::OnRemoteUserReconnectingResponse(const std::string& user_id) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteUserReconnectingResponse "
                   << user_id;
  PostToClient([user_id](ZVClientEventListener* listener) {
    listener->OnUserReconnecting(user_id);
  });
}

void RoomManager::OnRemoteUserReconnectedResponse(const std::string& user_id) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteUserReconnectedResponse "
                   << user_id;
  PostToClient([user_id](ZVClientEventListener* listener) {
    listener->OnUserReconnected(user_id);
  });
}

void RoomManager::OnConnectInfoResponse(int dns_resolve_ms,
                                        bool dns_resolved,
                                        std::string address,
                                        const char* node_info,
                                        int connect_ms,
                                        bool connect_ok,
                                        int result_code,
                                        const std::string& message) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnConnectInfoResponse";
  QosManager::GetInstance().ReportWebsocketConnect(
      dns_resolve_ms, dns_resolved, address, node_info ? node_info : "",
      connect_ms, connect_ok, result_code, message);
}

void RoomManager::OnHandshakeInfoResponse(int handshake_ms, bool handshake_ok) {
  QosManager::GetInstance().ReportWebsocketHandshake(handshake_ms,
                                                     handshake_ok);
}

void RoomManager::OnMediaRelayStateChangedResponse(const std::string& room_id,
                                                   int state) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnMediaRelayStateChangedResponse "
                   << room_id << " " << state;
  PostToClient([room_id, state](ZVClientEventListener* listener) {
    listener->OnMediaRelayStateChanged(room_id, state);
  });
}

// Platform events.

void RoomManager::RecordPlatformEvent(PlatformEventType type,
                                      const void* record) {
  QosManager& qos = QosManager::GetInstance();
  switch (type) {
    case kBaseInfo:
      qos.SetBaseInfo(*static_cast<const PlatformInfo*>(record));
      return;
    case kDeviceChanged: {
      const auto* info = static_cast<const DeviceChangedInfo*>(record);
      qos.ReportDeviceChanged(info->type, info->desc);
      return;
    }
    case kNetworkChange: {
      const auto* info = static_cast<const NetworkInfo*>(record);
      const int32_t previous = network_type();
      set_network_type(info->type);
      if (previous != info->type)
        qos.ReportNetworkChange(*info);
      return;
    }
    case kApiFired: {
      const auto* info = static_cast<const ApiFiredInfo*>(record);
      if (info->parameters.empty()) {
        qos.ReportAPIFired(info->api_name);
        return;
      }
      Json::Value parameters;
      Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      std::string errors;
      reader->parse(info->parameters.data(),
                    info->parameters.data() + info->parameters.size(),
                    &parameters, &errors);
      qos.ReportAPIFiredWithParams(info->api_name, parameters);
      return;
    }
    default:
      RTC_LOG(LS_VERBOSE) << "zelvo::RoomManager::RecordPlatformEvent "
                             "Unexpected type "
                          << static_cast<int>(type);
      return;
  }
}

}  // namespace zelvo
