// The room manager's commands for the live mode: role changes between
// publishing and audience, live-streaming jobs (one stream forwarded, or a
// merged layout) and the relay of this client's media into other rooms.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_manager.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/signal_publish_manager.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

// Checks live-mode requests locally, passes them to the signalling session, and turns refusals and
// server answers into listener callbacks on the engine queue. Role and relay calls keep their
// listener in a slot under call_listeners_mutex_, because the session's answers carry no listener;
// live streaming shares the single live_streaming_listener_. Starting or updating a relay first
// takes a job that fetches tokens, and only then sends the command. The commands use
// signal_session_ without a null check of their own, so LiveStreamingAllowed or MediaRelayAllowed
// has to pass first.
constexpr char kClass[] = "zelvo::RoomManager::";
// client_mode_ starts at 0, so until another mode is set, role changes and relay calls are
// refused.
constexpr int kRtcMode = 0;
// Compared with client_role_, which starts at 0, so a new room manager is not in the audience
// role.
constexpr int kAudienceRole = 1;

// Error types of ZVLiveStreamingErrorInfo.
constexpr int kStartError = 0;
// The three type values also serve as the answer kind in OnLiveStreamingAnswer, where they choose
// the success callback, so a new value needs a branch there too.
constexpr int kStopError = 1;
constexpr int kUpdateError = 2;

// Message text for live-streaming commands that are refused before sending or that the session
// could not send.
constexpr char kNotConnected[] = "Invalid connection state";
// The server's result code as the session hands it over, as text.
int CodeOf(const std::string& text) {
  // strtol leaves end at the start of the text when it finds no number, which tells a real 0 from
  // unreadable text: "0" gives 0, "403" gives 403 and "abc" gives -1. Trailing characters are
  // ignored, so "12x" gives 12.
  char* end = nullptr;
  const long code = std::strtol(text.c_str(), &end, 10);
  return end && end != text.c_str() ? static_cast<int>(code) : -1;
}

}  // namespace

// Roles.

void RoomManager::SetClientRole(ZVClientRole role,
                                ZVClientRoleListener* listener,
                                const CallerFlag& caller) {
  // Refuses the call in RTC mode or when the role is already current. Otherwise it sets the
  // publish manager's audience mode at once, while the role itself changes either here, without an
  // authenticated session, or when OnSetClientRoleResponse brings the server's consent.
  RTC_LOG(LS_INFO) << kClass << "SetClientRole role:" << static_cast<int>(role);
  const RoleListener target{listener, caller};
  if (client_mode_ == kRtcMode) {
    RTC_LOG(LS_ERROR) << kClass
                      << "SetClientRole Error : Err_Invalid_Client_Mode";
    // Goes straight to the listener of this call. The stored listener stays as it was, so an
    // answer still due to an earlier call reaches that call's listener.
    PostRoleError(target, kZVErrorNotInRtcMode,
                  "SetClientRole is not available for current mode: "
                  "ZVClientMode::kRtc");
    return;
  }
  {
    // Stored before the request goes out, since the answer may arrive on the session thread right
    // after it. There is one slot, so when two changes are pending, both answers go to the later
    // listener.
    std::lock_guard<std::mutex> lock(call_listeners_mutex_);
    client_role_listener_ = target;
  }
  // Compares with the role in force, not with one still awaiting an answer: while a change from 0
  // to 1 is pending, asking for 1 again passes this check.
  if (static_cast<int>(role) == client_role_) {
    RTC_LOG(LS_ERROR) << kClass
                      << "SetClientRole Error : Err_Invalid_Client_Role";
    PostRoleError(target, kZVErrorRoleNotAllowed,
                  "the same role with current role");
    return;
  }
  const bool audience = static_cast<int>(role) == kAudienceRole;
  // Guards publish_manager_ and is held until the end of the call. Listener callbacks are only
  // posted meanwhile, so none of them runs under this lock.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Must come before the next line, which uses publish_manager_ without a null check.
  EnsureSignalManagers(true);
  publish_manager_->SetAudienceMode(audience);
  // Only an authenticated session can take the request and answer it; in any other state the
  // change is completed locally.
  if (signal_session_ && signal_session_->IsAuthed()) {
    // The role changes when the server answers.
    signal_session_->SetClientRole(static_cast<int>(role));
  } else {
    // No server answer will follow on this path, so the role takes effect now and success is
    // reported to this call's own listener.
    client_role_ = static_cast<int>(role);
    PostToCallListener<ZVClientRoleListener>(
        target, [role](ZVClientRoleListener* listener) {
          listener->OnClientRoleChanged(role);
        });
  }
  // Reached on both paths, so it records an accepted request; with a live session the server may
  // still refuse the change.
  QosManager::GetInstance().ReportSetClientRole(static_cast<int>(role), 0);
}

// Returns a copy, so the mutex is released before anything is called through the listener.
RoomManager::RoleListener RoomManager::role_listener() {
  std::lock_guard<std::mutex> lock(call_listeners_mutex_);
  return client_role_listener_;
}

// The code and text are captured by value because the job runs after the caller's strings may be
// gone.
void RoomManager::PostRoleError(const RoleListener& listener,
                                int code,
                                const std::string& message) {
  PostToCallListener<ZVClientRoleListener>(
      listener, [code, message](ZVClientRoleListener* target) {
        target->OnClientRoleError(code, message);
      });
}

// Runs on the session thread. A refusal restores the audience mode and reports the error; a
// success is applied in an engine job.
void RoomManager::OnSetClientRoleResponse(int role,
                                          int code,
                                          const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnSetClientRoleResponse role:" << role
                   << " code:" << code << " error:" << error;
  if (code != 0) {
    // A refused change leaves publishing as the current role has it: the
    // audience mode was set for the role asked for before the request went.
    {
      // The lock covers both the null check and the use, as Leave can release the manager from
      // another thread. client_role_ still holds the old role here: if a change from 0 to 1 is
      // refused, the audience mode goes back to false.
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (publish_manager_)
        publish_manager_->SetAudienceMode(client_role_ == kAudienceRole);
    }
    PostRoleError(role_listener(), code, error);
    return;
  }
  // Role and callback share one job, so the listener is told right after client_role_ changes.
  // Until that job runs, the local checks still see the old role.
  Post([this, role] {
    client_role_ = role;
    if (ZVClientRoleListener* listener = role_listener().live())
      listener->OnClientRoleChanged(static_cast<ZVClientRole>(role));
  });
}

// Live streaming.

void RoomManager::PostLiveStreamingError(const std::string& stream_id,
                                         int type,
                                         int code,
                                         const std::string& message) {
  // Spares a job when nobody listens. The job reads the listener again, because it can be replaced
  // or detached while the job waits.
  if (!live_streaming_listener_)
    return;
  // Filled here and copied into the job, so the report does not depend on the caller's strings.
  ZVLiveStreamingErrorInfo info;
  info.type = type;
  info.code = code;
  info.message = message;
  Post([this, stream_id, info] {
    if (ZVLiveStreamingListener* listener = live_streaming_listener_)
      listener->OnError(stream_id, info);
  });
}

// Checks the connection first and the role second, and reports just the first failure: an audience
// client without a session gets kZVErrorNotConnected. On false the refusal has already been
// posted, so callers simply return.
bool RoomManager::LiveStreamingAllowed(const std::string& stream_id,
                                       const char* operation,
                                       int type,
                                       const std::string& audience_message) {
  // The null test must come first, since signal_session_ is null until a session exists.
  if (!signal_session_ || !signal_session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass << operation << " Network not connected!";
    PostLiveStreamingError(stream_id, type, kZVErrorNotConnected,
                           kNotConnected);
    return false;
  }
  if (client_role_ == kAudienceRole) {
    RTC_LOG(LS_WARNING) << kClass << operation << " " << audience_message;
    PostLiveStreamingError(stream_id, type, kZVErrorRefusedForAudience,
                           audience_message);
    return false;
  }
  return true;
}

// Forwards one stream. The return value of the session call tells whether the command was taken;
// the server's verdict arrives later through OnCreateForwardJobResponse.
void RoomManager::StartLiveStreaming(
    const ZVDirectLiveStreamingConfig& config) {
  RTC_LOG(LS_INFO) << kClass
                   << "StartLiveStreaming stream id:" << config.stream_id;
  if (!LiveStreamingAllowed(
          config.stream_id, "StartLiveStreaming", kStartError,
          "Can't start live sreaming when client role is audience"))
    return;
  // Taken before the command is sent, so the time reported with the answer covers the whole round
  // trip.
  const int64_t start_ms = rtc::TimeMillis();
  const std::string stream_id = config.stream_id;
  // The callback captures copies, as it runs after this method has returned, and does not use the
  // room manager. It feeds only the quality report; the application hears of the outcome from the
  // response handler.
  const int result = signal_session_->StartLiveStreaming(
      config, [stream_id, start_ms](ISignalInterface::SignalEvent,
                                    const std::string& code) {
        QosManager::GetInstance().ReportCreateForwardJob(stream_id, start_ms,
                                                         CodeOf(code));
      });
  if (result != 0) {
    // Negative results become kZVErrorNotConnected and positive ones are passed on as they are: -1
    // is reported as not connected, while kZVErrorInvalidArgument keeps its code and gets its own
    // text.
    const int code = result < 0 ? kZVErrorNotConnected : result;
    PostLiveStreamingError(
        stream_id, kStartError, code,
        code == kZVErrorInvalidArgument ? "Invalid parameter" : kNotConnected);
  }
}

// Works like the direct variant but starts a merged layout, with the answer coming through
// OnCreateMergeJobResponse.
void RoomManager::StartLiveStreaming(
    const ZVTranscodingLiveStreamingConfig& config) {
  if (!LiveStreamingAllowed(
          config.stream_id, "StartLiveStreaming", kStartError,
          "Can't start live sreaming when client role is audience"))
    return;
  const int64_t start_ms = rtc::TimeMillis();
  const std::string stream_id = config.stream_id;
  const int result = signal_session_->CreateMerge(
      config, [stream_id, start_ms](ISignalInterface::SignalEvent,
                                    const std::string& code) {
        QosManager::GetInstance().ReportCreateMergeJob(stream_id, start_ms,
                                                       CodeOf(code));
      });
  // Any non-zero result is reported as not connected; unlike the direct variant, this one does not
  // tell argument errors apart.
  if (result != 0) {
    PostLiveStreamingError(stream_id, kStartError, kZVErrorNotConnected,
                           kNotConnected);
  }
}

void RoomManager::StopLiveStreaming(const ZVDirectLiveStreamingConfig& config) {
  RTC_LOG(LS_INFO) << kClass
                   << "StopLiveStreaming stream id:" << config.stream_id;
  if (!LiveStreamingAllowed(
          config.stream_id, "StopLiveStreaming", kStopError,
          "Can't stop live sreaming when client role is audience"))
    return;
  // Reported before the command is sent, so the record exists even when sending fails.
  QosManager::GetInstance().ReportStopForwardJob(config.stream_id);
  // Non-zero means the command did not go out, so no server answer will come and the error has to
  // be posted here.
  if (signal_session_->StopLiveStreaming(config.stream_id, 0) != 0) {
    PostLiveStreamingError(config.stream_id, kStopError, kZVErrorNotConnected,
                           kNotConnected);
  }
}

// Same steps as for a direct stream, but ends a merge job; its answer arrives in
// OnStopMergeResponse.
void RoomManager::StopLiveStreaming(
    const ZVTranscodingLiveStreamingConfig& config) {
  RTC_LOG(LS_INFO) << kClass
                   << "StopLiveStreaming stream id:" << config.stream_id;
  if (!LiveStreamingAllowed(
          config.stream_id, "StopLiveStreaming", kStopError,
          "Can't stop live sreaming when client role is audience"))
    return;
  QosManager::GetInstance().ReportStopMerge(config.stream_id);
  if (signal_session_->StopMerge(config.stream_id, 0) != 0) {
    PostLiveStreamingError(config.stream_id, kStopError, kZVErrorNotConnected,
                           kNotConnected);
  }
}

// Sends the given tracks as additions to the layout of stream_id, with an empty removal list. The
// outcome reaches the listener as OnTranscodingTracksUpdated or as an error of the update type.
void RoomManager::SetTranscodingLiveStreamingTracks(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "SetTranscodingLiveStreamingTracks"
                   << " add tracks size:" << tracks.size();
  // Logged before the check, so the requested layout is in the log even when the command is
  // refused.
  for (const ZVTranscodingLiveStreamingTrack& track : tracks) {
    RTC_LOG(LS_INFO) << kClass << "SetTranscodingLiveStreamingTracks"
                     << " track id:" << track.track_id << ", x:" << track.x
                     << ", y:" << track.y << ", z:" << track.z
                     << ", width:" << track.width << ", height:" << track.height
                     << ", stretchMode:" << track.stretch_mode;
  }
  if (!LiveStreamingAllowed(
          stream_id, "SetTranscodingLiveStreamingTracks", kUpdateError,
          "Can't add live streaming when client role is audience"))
    return;
  QosManager::GetInstance().ReportUpdateMergeTracks(stream_id, tracks, {});
  if (signal_session_->UpdateMergeTracks(stream_id, tracks, {}) != 0) {
    PostLiveStreamingError(stream_id, kUpdateError, kZVErrorNotConnected,
                           kNotConnected);
  }
}

// The counterpart of SetTranscodingLiveStreamingTracks: it uses the same session command with the
// additions empty and the removals filled.
void RoomManager::RemoveTranscodingLiveStreamingTracks(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "RemoveTranscodingLiveStreamingTracks"
                   << " remove tracks size:" << tracks.size();
  if (!LiveStreamingAllowed(
          stream_id, "RemoveTranscodingLiveStreamingTracks", kUpdateError,
          "Can't remove live streaming when client role is audience"))
    return;
  // A removal needs just the track ids; position, size and stretch mode of the given tracks are
  // ignored.
  std::list<std::string> ids;
  for (const ZVTranscodingLiveStreamingTrack& track : tracks)
    ids.push_back(track.track_id);
  QosManager::GetInstance().ReportUpdateMergeTracks(stream_id, {}, ids);
  if (signal_session_->UpdateMergeTracks(stream_id, {}, ids) != 0) {
    PostLiveStreamingError(stream_id, kUpdateError, kZVErrorNotConnected,
                           kNotConnected);
  }
}

// Common end of the five job responses. A non-zero code is translated from the signalling error
// range to the SDK's and reported as an error of the same type; code 0 leads to the matching
// success callback.
void RoomManager::OnLiveStreamingAnswer(const std::string& stream_id,
                                        int type,
                                        int code,
                                        const std::string& error) {
  if (code != 0) {
    PostLiveStreamingError(stream_id, type, SignalErrorToSdkError(code), error);
    return;
  }
  if (!live_streaming_listener_)
    return;
  Post([this, stream_id, type] {
    // Read once into a local, so the null test and the call use the same pointer even if another
    // thread changes the atomic in between.
    ZVLiveStreamingListener* listener = live_streaming_listener_;
    if (!listener)
      return;
    // Whatever is neither start nor stop counts as a layout update.
    if (type == kStartError)
      listener->OnStarted(stream_id);
    else if (type == kStopError)
      listener->OnStopped(stream_id);
    else
      listener->OnTranscodingTracksUpdated(stream_id);
  });
}

// The job id is handed to the listener as the stream id, here and in the other job responses.
void RoomManager::OnCreateForwardJobResponse(const std::string& job_id,
                                             int code,
                                             const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnCreateForwardJobResponse job id:" << job_id
                   << " code:" << code;
  OnLiveStreamingAnswer(job_id, kStartError, code, error);
}

// Forward and merge jobs both end in OnStarted, so the listener cannot tell from the callback
// which kind began.
void RoomManager::OnCreateMergeJobResponse(const std::string& job_id,
                                           int code,
                                           const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnCreateMergeJobResponse job id:" << job_id
                   << " code:" << code;
  OnLiveStreamingAnswer(job_id, kStartError, code, error);
}

void RoomManager::OnStopForwardJobResponse(const std::string& job_id,
                                           const std::string& iid,
                                           int code,
                                           const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnStopForwardJobResponse job id:" << job_id
                   << " code:" << code;
  OnLiveStreamingAnswer(job_id, kStopError, code, error);
}

// Like the forward variant, it leaves iid unused; the job id alone identifies the stream.
void RoomManager::OnStopMergeResponse(const std::string& job_id,
                                      const std::string& iid,
                                      int code,
                                      const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnStopMergeResponse job id:" << job_id
                   << " code:" << code;
  OnLiveStreamingAnswer(job_id, kStopError, code, error);
}

// Answers both adding and removing tracks, since both go out as the same command.
void RoomManager::OnUpdateMergeTracksResponse(const std::string& job_id,
                                              int code,
                                              const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnUpdateMergeTracksResponse job id:" << job_id
                   << " code:" << code;
  OnLiveStreamingAnswer(job_id, kUpdateError, code, error);
}

// Media relay.

bool RoomManager::MediaRelayAllowed(const char* operation,
                                    const RelayListener& listener) {
  // Connection, mode and role are tested in this order and only the first failure is reported. A
  // disconnected client in RTC mode therefore hears about the connection, not the mode.
  if (!signal_session_ || !signal_session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass << operation << " Network not connected!";
    // Answered, like every other refusal: the listener would wait forever.
    PostRelayError(listener, kZVErrorNotConnected,
                   std::string(operation) +
                       " is not available when the room is not connected");
    return false;
  }
  if (client_mode_ == kRtcMode) {
    RTC_LOG(LS_ERROR) << kClass << operation
                      << " Error : Err_Invalid_Client_Mode";
    PostRelayError(
        listener, kZVErrorNotInRtcMode,
        std::string(operation) +
            " is not available for current mode: ZVClientMode::kRtc");
    return false;
  }
  if (client_role_ == kAudienceRole) {
    RTC_LOG(LS_ERROR) << kClass << operation
                      << " Error : Err_Invalid_Client_Role";
    PostRelayError(listener, kZVErrorRoleNotAllowed,
                   std::string(operation) +
                       " is not available for current role: "
                       "ZVClientRole::kAudience");
    return false;
  }
  return true;
}

// Takes the listener as an argument, because a refused call must answer its own listener, which
// has not been stored.
void RoomManager::PostRelayError(const RelayListener& listener,
                                 int code,
                                 const std::string& message) {
  PostToCallListener<ZVMediaRelayListener>(
      listener, [code, message](ZVMediaRelayListener* target) {
        target->OnMediaRelayError(code, message);
      });
}

// Maps the command name in a server answer to the listener of the last matching call. Start,
// update and stop have separate slots, so a stop does not take over the answer to a start.
RoomManager::RelayListener RoomManager::relay_listener(
    const std::string& command) {
  std::lock_guard<std::mutex> lock(call_listeners_mutex_);
  if (command == "start-media-relay")
    return start_relay_listener_;
  if (command == "update-media-relay")
    return update_relay_listener_;
  if (command == "stop-media-relay")
    return stop_relay_listener_;
  // An unknown command yields an empty listener, for which PostToCallListener posts nothing.
  return RelayListener();
}

void RoomManager::StartMediaRelay(const ZVMediaRelayConfiguration& config,
                                  ZVMediaRelayListener* listener,
                                  const CallerFlag& caller) {
  RTC_LOG(LS_INFO) << kClass << "StartMediaRelay";
  const RelayListener target{listener, caller};
  // Checked before the listener is stored, so a refused call leaves the slot to the earlier call
  // whose answer may still be due.
  if (!MediaRelayAllowed("StartMediaRelay", target))
    return;
  {
    std::lock_guard<std::mutex> lock(call_listeners_mutex_);
    start_relay_listener_ = target;
  }
  // Token requests would hold up the application's thread, so the work moves to the engine queue.
  // The configuration is copied, as the caller's object may be gone by then.
  Post([this, config] { SetMediaRelay(config, false); });
  QosManager::GetInstance().ReportStartMediaRelay(config);
}

void RoomManager::UpdateMediaRelay(const ZVMediaRelayConfiguration& config,
                                   ZVMediaRelayListener* listener,
                                   const CallerFlag& caller) {
  RTC_LOG(LS_INFO) << kClass << "UpdateMediaRelay";
  const RelayListener target{listener, caller};
  if (!MediaRelayAllowed("UpdateMediaRelay", target))
    return;
  {
    std::lock_guard<std::mutex> lock(call_listeners_mutex_);
    update_relay_listener_ = target;
  }
  // Differs from a start only in the flag, which selects both the listener slot and the session
  // command.
  Post([this, config] { SetMediaRelay(config, true); });
  QosManager::GetInstance().ReportUpdateMediaRelay(config);
}

void RoomManager::StopMediaRelay(ZVMediaRelayListener* listener,
                                 const CallerFlag& caller) {
  RTC_LOG(LS_INFO) << kClass << "StopMediaRelay";
  const RelayListener target{listener, caller};
  if (!MediaRelayAllowed("StopMediaRelay", target))
    return;
  {
    std::lock_guard<std::mutex> lock(call_listeners_mutex_);
    stop_relay_listener_ = target;
  }
  // Needs no relay tokens, so it is sent directly from the calling thread rather than through a
  // job.
  signal_session_->StopMediaRelay();
  QosManager::GetInstance().ReportStopMediaRelay();
}

// Must run on the engine queue, because it calls the listener directly. Tokens are fetched one
// room after another, and jobs posted meanwhile wait until it ends.
void RoomManager::SetMediaRelay(const ZVMediaRelayConfiguration& config,
                                bool update) {
  RTC_LOG(LS_INFO) << kClass << "SetMediaRelay update:" << update;
  MediaRelayRoomInfo source;
  // The source room's token is used as configured; only the destination tokens are exchanged
  // through GetRelayToken.
  source.room_name = config.src_room.room_name;
  source.token = config.src_room.relay_token;
  std::vector<MediaRelayRoomInfo> destinations;
  std::vector<std::string> refused;
  for (const ZVMediaRelayRoomInfo& room : config.dst_rooms) {
    std::map<std::string, std::string> info =
        ParseRelayRoomToken(room.relay_token);
    // An empty map means the token could not be read, so there are no ids to request a relay token
    // with, and the room is skipped.
    if (info.empty()) {
      RTC_LOG(LS_WARNING) << kClass
                          << "SetMediaRelay parse relay room token "
                             "failed";
      continue;
    }
    const std::string token = GetRelayToken(info["app_id"], info["room_name"],
                                            info["user_id"], room.relay_token);
    if (token.empty()) {
      // A relay command with an empty token can only be refused: the room
      // is left out and the failure reported.
      refused.push_back(room.room_name);
      continue;
    }
    MediaRelayRoomInfo destination;
    destination.room_name = room.room_name;
    destination.token = token;
    // The user id comes from the parsed token, whereas the room name comes from the configuration.
    destination.user_id = info["user_id"];
    destinations.push_back(destination);
  }
  // On the engine queue: a listener whose client is gone is not called.
  ZVMediaRelayListener* listener =
      relay_listener(update ? "update-media-relay" : "start-media-relay")
          .live();
  // One unavailable room does not stop the others: with rooms a, b and c and no token for b, the
  // listener gets an error naming b and the command goes out for a and c. If b and c both fail,
  // the text lists "b, c".
  if (!refused.empty()) {
    std::string rooms;
    for (const std::string& room : refused)
      rooms += (rooms.empty() ? "" : ", ") + room;
    RTC_LOG(LS_ERROR) << kClass << "SetMediaRelay no relay token for " << rooms;
    if (listener)
      listener->OnMediaRelayError(kZVErrorInternal,
                                  "Relay token request failed: " + rooms);
  }
  // With no room left there is nothing to relay to, so no command is sent.
  if (destinations.empty()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "SetMediaRelay dest media relay infos is empty";
    return;
  }
  if (update)
    signal_session_->UpdateMediaRelay(source, destinations);
  else
    signal_session_->StartMediaRelay(source, destinations);
}

// Looks up the listener by command on the session thread, then posts the result. Whether that
// listener's client still lives is tested only when the job runs.
void RoomManager::OnMediaRelayResponse(const std::string& command,
                                       std::map<std::string, int> states,
                                       int code,
                                       const std::string& error) {
  RTC_LOG(LS_INFO) << kClass << "OnMediaRelayResponse command:" << command
                   << " code:" << code;
  const RelayListener listener = relay_listener(command);
  if (code != 0) {
    PostRelayError(listener, SignalErrorToSdkError(code), error);
    return;
  }
  // The per-room states are copied into the job and delivered only on success; an error carries
  // just the translated code and its text.
  PostToCallListener<ZVMediaRelayListener>(
      listener, [states](ZVMediaRelayListener* target) {
        target->OnMediaRelaySuccess(states);
      });
}

}  // namespace zelvo
