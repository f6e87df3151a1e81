// The room manager as the signalling session's main listener, and its
// platform events.
#include <json/json.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/json_parse.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_manager.h"
#include "src/signal/signal_error_codes.h"

namespace zelvo {
namespace {

// Turns signalling events into room state, user and track stores, quality reports and calls to the
// client's listener. A lost connection goes through OnDisconnectResponse, which waits and posts a
// reconnect; the server's answer comes back through OnJoinResponse, which completes the join,
// schedules another attempt or gives up. The flags left_, auto_rejoin_ and reconnecting_ steer
// this loop, and join_start_time_ runs through it until the join succeeds or fails for good. Work
// that is posted checks its conditions again when it runs, since a Leave or a removed track may
// come first.
constexpr int kRejoinWaitMs = 1000;
// Delay before the next attempt when a join was answered with a code that is not fatal.
constexpr uint32_t kAuthResRetryMs = 1000;
constexpr int64_t kSlowJoinMs = 30000;

// Codes listed here end the join for good. Any other failure is retried: 10003, for example, leads
// to a new attempt after kAuthResRetryMs, while 10004 disconnects.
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
  // Runs on each return path of a handler, the early ones included. A pointer from the list must
  // therefore not be kept beyond the handler.
  ~OwnedTrackList() {
    for (ZVTrackInfo* track : tracks_)
      DeleteTrackInfo(track);
  }

 private:
  // A reference, not a copy: the list must outlive this object. That holds in the handlers, where
  // the list is a parameter and this object a local.
  const std::list<ZVTrackInfo*>& tracks_;
};

}  // namespace

// Signalling events.

void RoomManager::OnSignalConnected() {
  // OnJoinResponse hands this time to the authentication report.
  signal_connected_time_ = rtc::TimeMillis();
}

// After a Leave this reports a plain disconnect; with rejoining off it does nothing; otherwise it
// announces kReconnecting and posts a new attempt. It can hold up the calling thread for as long
// as kRejoinWaitMs.
void RoomManager::OnDisconnectResponse(const std::string& reason,
                                       int code,
                                       const std::string& node_info) {
  constexpr char kName[] = "zelvo::RoomManager::OnDisconnectResponse";
  RTC_LOG(LS_INFO) << kName << " leave " << left_.load() << " rejoin "
                   << auto_rejoin_.load();
  // Uses a fresh info, so that the reason of an earlier failure does not stay in
  // disconnected_info_ after an ordinary Leave.
  auto report_left = [this] {
    ZVConnectionDisconnectedInfo info;
    {
      std::lock_guard<std::mutex> lock(disconnected_info_mutex_);
      disconnected_info_ = info;
    }
    PostConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
  };
  // Reset before `left_` is read, so that a Leave from here on wakes the
  // wait below instead of being lost with the reset.
  leave_event_.Reset();
  if (left_) {
    report_left();
    return;
  }
  // The handlers below that clear auto_rejoin_ deal with the disconnected state themselves, so
  // nothing is posted a second time here.
  if (!auto_rejoin_)
    return;
  {
    std::lock_guard<std::mutex> lock(engine_mutex_);
    if (!signal_engine_)
      return;
  }
  // Read once, so that the check and the report use the same start. Zero means that no join is
  // pending. A join begun at 5000 ms and cut off at 36000 has taken 31000 and is reported as slow;
  // cut off at 34000 it is not.
  const int64_t join_start = join_start_time_;
  if (join_start != 0 && rtc::TimeMillis() - join_start >= kSlowJoinMs) {
    QosManager::GetInstance().ReportJoinRoomResult(
        join_start, -1, "It takes more than 30s to join room", "");
  }
  if (code != 1) {
    QosManager::GetInstance().ReportAbnormalDisconnect(code, reason, reason,
                                                       node_info);
  }
  leave_event_.Wait(kRejoinWaitMs);
  // The wait ends by the event or by the timeout, and its result is not used: left_ tells whether
  // a Leave came.
  if (left_) {
    report_left();
    return;
  }
  PostConnectionStateChanged(ZVConnectionState::kReconnecting, nullptr);
  // Set before the attempt is posted, because the join answer reads it to choose ICE recovery and
  // kReconnected.
  reconnecting_ = true;
  attempt_start_time_ = rtc::TimeMillis();
  Post([this] {
    // A Leave may come between posting and running, so left_ is checked once more.
    if (signal_session_ && !left_)
      signal_session_->Reconnect();
  });
}

// The authentication result is reported whatever the code. A failure is then either retried or
// final, an answer that comes after a Leave is discarded, and only the rest fills the stores. The
// track records are freed on return in all of these cases.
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
    // Copied out so that the mutex is not held during the report.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    access_token = access_token_;
  }
  QosManager::GetInstance().ReportSignalAuth(
      signal_connected_time_, 0, "", node_info, code, error, access_token);
  if (code != 0) {
    // The client is not told of a retry. join_start_time_ also stays as it is, so the final join
    // report counts from the first attempt.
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
    // Cleared before the state is posted, so that a disconnect following the refusal does not
    // start the rejoin loop.
    auto_rejoin_ = false;
    ZVConnectionDisconnectedInfo info;
    // Only 10011 counts as a refused join; 10002, for instance, gives kError. The client gets the
    // code translated by SignalErrorToSdkError, while the quality report gets the server's own
    // code.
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
    // Zeroed after the report, which needs the start time. From here on OnDisconnectResponse sees
    // no pending join.
    join_start_time_ = 0;
    return;
  }
  // The room was left while the join was under way. Returning before the stores are touched keeps
  // users and tracks of the old room out of them.
  if (left_) {
    RTC_LOG(LS_INFO) << kName << " use already leaved";
    return;
  }

  const std::string own_id = user_id();
  // The answer carries the full user list, so the old one is dropped, and with it users who went
  // away during a disconnect.
  ClearUserInfoList();
  for (const ZVRemoteUserInfo& player : players) {
    UpdateUserInfo(player, true);
    // The own user stays in the list but is not announced. After a rejoin the client hears
    // OnUserJoined again for users it already knew.
    if (player.user_id == own_id)
      continue;
    PostToClient([player](ZVClientEventListener* listener) {
      listener->OnUserJoined(player.user_id, player.user_data);
    });
  }
  {
    // Held over all four steps, so that a command on another thread does not see new caps with old
    // tracks. The caps are stored first because UpdateManagersAfterJoin passes them on; new tracks
    // are handled last, when the managers are up to date.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    rtp_caps_ = rtpcaps;
    HandleRemoveTracks(tracks);
    UpdateManagersAfterJoin(own_id);
    HandleAddTracks(tracks);
  }
  PostConnectionStateChanged(reconnecting_ ? ZVConnectionState::kReconnected
                                           : ZVConnectionState::kConnected,
                             nullptr);
  QosManager::GetInstance().ReportJoinRoomResult(join_start_time_, 0, error,
                                                 node_info);
  // Cleared only now: UpdateManagersAfterJoin and the choice of state above both read it.
  reconnecting_ = false;
  join_start_time_ = 0;
}

// Rejoining is switched off first, since the server ended the session on purpose. The state is set
// directly as well, so it is right even when no listener is there to be told.
void RoomManager::OnRecvDisconnectResponse(int code,
                                           const std::string& error,
                                           const std::string& kicked_id) {
  auto_rejoin_ = false;
  connection_state_ = ZVConnectionState::kDisconnected;
  if (!client_event_listener_)
    return;
  Post([this, code, error] {
    ZVConnectionDisconnectedInfo info;
    // A kick arrives with error code 0 and a fixed text in place of the server's. Any other code,
    // say 10007, is passed on unchanged together with the server's text.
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
    // Read again, as the listener may have been removed since the task was posted. The local copy
    // makes the check and the call use the same pointer.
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
  // Removed before the client is told, so the user is already gone from the list when the listener
  // is called.
  RemoveUserInfo(user_id);
  PostToClient([user_id](ZVClientEventListener* listener) {
    listener->OnUserLeft(user_id);
  });
}

void RoomManager::OnRemoteAddTracksResponse(
    const std::list<ZVTrackInfo*>& tracks) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteAddTracksResponse";
  // The records live only until this handler returns, so AddRemoteTracks has to be done with them
  // by then.
  const OwnedTrackList owned(tracks);
  AddRemoteTracks(tracks);
}

void RoomManager::OnRemoteRemoveTracksResponse(
    const std::list<std::string>& track_ids) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteRemoveTracksResponse";
  RemoveRemoteTracks(track_ids);
}

// Feeds the quality report only: neither the user list nor the connection state changes here.
void RoomManager::OnRecvKickoutResponse(const int& code,
                                        const std::string& error,
                                        const std::string& user_id) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRecvKickoutResponse response "
                      "code:"
                   << code << ", error str:" << error
                   << ", kicked out user id:" << user_id;
  QosManager::GetInstance().ReportKickoutUser(user_id, 0, code);
}

// Applies the mute to the stored flag and to the kit track, then tells the track's listener. A
// track without a record is ignored.
void RoomManager::OnRemoteTrackMutedResponse(const std::string& track_id,
                                             bool muted) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnRemoteTrackMutedResponse "
                      "track_id:"
                   << track_id << ", mute_flag:" << muted;
  RecordPtr record = GetTrackRecord(kRemoteRecords, track_id);
  if (!record)
    return;
  ZVTrackInfo* info = record->GetTrackInfo();
  rtc::scoped_refptr<webrtc::VideoTrackInterface> video_track;
  rtc::scoped_refptr<webrtc::AudioTrackInterface> audio_track;
  {
    // The subscribing connection writes the handles on the kit's thread.
    std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
    info->muted = muted;
    // The handles are copied as counted references, so set_enabled can be called after the lock is
    // released. The WebRTC call may wait for a kit thread, which may itself need this mutex.
    video_track = info->video_track;
    audio_track = info->audio_track;
  }
  // Enabled is the reverse of muted: a mute calls set_enabled(false). Only one handle is switched,
  // video if there is one. Before either exists, just the flag is stored.
  if (video_track)
    video_track->set_enabled(!muted);
  else if (audio_track)
    audio_track->set_enabled(!muted);
  if (!info->info_changed_listener)
    return;
  Post([this, track_id, muted] {
    // Looked up by id again, so that a track removed in the meantime gets no event. The listener
    // is read afresh for the same reason.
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

// Copies the figures into the records of the tracks they name. An unknown track is skipped and the
// rest still go in.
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
      // The grade is given per user, not per track or direction. A user with grade 3 and two
      // tracks gets 3 in both fields of both records, while delay and loss differ by track.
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
  // The node info may be null and is then reported as an empty string.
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
  // The record is untyped and the type alone picks the cast, so a caller must pass the struct that
  // belongs to it: NetworkInfo with kNetworkChange, for example. A wrong pair reads foreign
  // memory.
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
      // Read before the new type is stored, or the two would always be equal. Going from 1 to 2 is
      // reported; a second 2 is not.
      const int32_t previous = network_type();
      set_network_type(info->type);
      if (previous != info->type)
        qos.ReportNetworkChange(*info);
      return;
    }
    case kApiFired: {
      const auto* info = static_cast<const ApiFiredInfo*>(record);
      // A call without parameters has its own report, which keeps it apart from one whose
      // parameters did not parse.
      if (info->parameters.empty()) {
        qos.ReportAPIFired(info->api_name);
        return;
      }
      // Parameters that do not parse are reported as null.
      Json::Value parameters;
      ParseJson(info->parameters, &parameters);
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

// Answers of publishing and subscribing connections reach the room manager
// only when no signalling manager listens (after a Leave released them); the
// records they carry are freed here, unused.

void RoomManager::OnCreatePublishPCWithTracksResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates,
    const std::string& dtls_parameters,
    const std::list<ZVTrackInfo*>& tracks) {
  // Nothing below uses this object by name, but its destructor is what frees the records, so it
  // must stay.
  const OwnedTrackList owned(tracks);
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnCreatePublishPCWithTracksResponse "
                      "no publish manager, ignored";
}

void RoomManager::OnPublishTracksResponse(
    const std::string& rpc_id,
    const int& code,
    const std::string& error,
    const std::list<ZVTrackInfo*>& tracks) {
  const OwnedTrackList owned(tracks);
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnPublishTracksResponse no publish "
                      "manager, ignored";
}

void RoomManager::OnCreateSubscribePCWithTracksResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::list<ZVTrackInfo*>& tracks,
    const std::string& ice_parameters,
    const std::string& ice_candidates,
    const std::string& dtls_parameters) {
  const OwnedTrackList owned(tracks);
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::"
                      "OnCreateSubscribePCWithTracksResponse no subscribe "
                      "manager, ignored";
}

// The code is not looked at: success and failure alike end here, with no change of state and no
// event for the client.
void RoomManager::OnSubscribeTracksResponse(
    const std::string& rpc_id,
    const int& code,
    const std::string& error,
    const std::list<ZVTrackInfo*>& tracks) {
  const OwnedTrackList owned(tracks);
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::OnSubscribeTracksResponse no "
                      "subscribe manager, ignored";
}

}  // namespace zelvo
