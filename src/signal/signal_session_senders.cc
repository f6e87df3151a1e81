// The senders of the signalling session: one frame per operation.
#include <json/json.h>

#include "rtc_base/logging.h"
#include "src/common/common_helpers.h"
#include "src/common/stretch_mode_name.h"
#include "src/signal/json_fields.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/signal_session.h"
#include "src/signal/video_profile.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

namespace {

constexpr int kErrorNotConnected = 21002;
constexpr int kErrorInvalidArgument = 10053;

// An array built from an empty list is written as null.
Json::Value ArrayOrNull(const Json::Value& array) {
  return array.empty() ? Json::Value(Json::nullValue) : array;
}

Json::Value PublishTrackEntries(const std::list<ZVTrackInfo*>& tracks) {
  Json::Value entries(Json::arrayValue);
  for (const ZVTrackInfo* track : tracks) {
    if (!track)
      continue;
    Json::Value entry(Json::objectValue);
    entry["localid"] = track->local_id;
    entry["kind"] = track->kind;
    entry["tag"] = track->tag;
    entry["master"] = track->master;
    entry["kbps"] = track->kind == "video" ? GetTrackTotalBitrateKbps(*track)
                                           : track->audio_bitrate_kbps;
    entries.append(entry);
  }
  return ArrayOrNull(entries);
}

Json::Value SubscribeTrackEntries(const std::list<ZVTrackInfo*>& tracks) {
  Json::Value entries(Json::arrayValue);
  for (const ZVTrackInfo* track : tracks) {
    if (!track)
      continue;
    Json::Value entry(Json::objectValue);
    entry["trackid"] = track->track_id;
    if (track->kind == "video")
      entry["profile"] = "high";
    entries.append(entry);
  }
  return ArrayOrNull(entries);
}

Json::Value TrackIdEntries(const std::list<std::string>& track_ids) {
  Json::Value entries(Json::arrayValue);
  for (const std::string& id : track_ids) {
    Json::Value entry(Json::objectValue);
    entry["trackid"] = id;
    entries.append(entry);
  }
  return ArrayOrNull(entries);
}

bool ImageQualifies(const ZVTranscodingLiveStreamingImage& image) {
  return !image.url.empty() && image.width > 0 && image.height > 0;
}

Json::Value ImageObject(const ZVTranscodingLiveStreamingImage& image) {
  Json::Value object(Json::objectValue);
  object["w"] = image.width;
  object["h"] = image.height;
  object["x"] = image.x;
  object["y"] = image.y;
  object["url"] = image.url;
  return object;
}

Json::Value LayoutEntry(const ZVTranscodingLiveStreamingTrack& track) {
  Json::Value entry(Json::objectValue);
  entry["trackid"] = track.track_id;
  if (track.width == 0 && track.height == 0)
    return entry;
  entry["x"] = track.x;
  entry["y"] = track.y;
  entry["z"] = track.z;
  entry["w"] = track.width;
  entry["h"] = track.height;
  if (track.stretch_mode != -1)
    entry["stretchMode"] = StretchModeName(track.stretch_mode);
  entry["supportsei"] = track.support_sei;
  return entry;
}

void LogNotConnected(const char* function) {
  RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::" << function
                      << " network not connected!";
}

}  // namespace

void ISignalSession::StorePublishListener(SignalListener* listener) {
  publish_listener_ = listener;
}

void ISignalSession::StoreSubscribeListener(SignalListener* listener) {
  subscribe_listener_ = listener;
}

void ISignalSession::StoreCallback(const std::string& key,
                                   SignalResultCallback callback) {
  if (!callback)
    return;
  std::lock_guard<std::mutex> lock(callbacks_lock_);
  pending_callbacks_[key] = std::move(callback);
}

SignalResultCallback ISignalSession::TakeCallback(const std::string& key) {
  std::lock_guard<std::mutex> lock(callbacks_lock_);
  auto it = pending_callbacks_.find(key);
  if (it == pending_callbacks_.end())
    return nullptr;
  SignalResultCallback callback = std::move(it->second);
  pending_callbacks_.erase(it);
  return callback;
}

void ISignalSession::SetClientRole(int role) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::SetClientRole role:" << role;
  if (!WinnerConnected()) {
    if (SignalListener* listener = Main())
      listener->OnSetClientRoleResponse(role, -1, "network not connected");
    return;
  }
  Json::Value privileges(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    role_ = role;
    privileges_ = role == 1 ? std::list<std::string>{"subscribe"}
                            : std::list<std::string>{"publish", "subscribe"};
    for (const std::string& privilege : privileges_)
      privileges.append(privilege);
  }
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["action"] = "";
  message["privileges"] = privileges;
  SendFrame("set-privileges", message);
}

int ISignalSession::ClosePublishPC(const std::string& pc_id,
                                   SignalListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::ClosePublishPC pc id:" << pc_id;
  if (pc_id.empty()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::ClosePublishPC parameters "
                         "can't be null!";
    return kSignalNotSignedIn;
  }
  if (!WinnerConnected()) {
    LogNotConnected("ClosePublishPC");
    return kSignalNotConnected;
  }
  StorePublishListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["pcid"] = pc_id;
  return SendFrame("pubpc-close", message);
}

int ISignalSession::RestartPublisherPC(const std::string& pc_id,
                                       SignalListener* listener) {
  if (!WinnerConnected()) {
    LogNotConnected("RestartPublisherPC");
    return kSignalNotConnected;
  }
  StorePublishListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["pcid"] = pc_id;
  return SendFrame("pubpc-restart", message);
}

int ISignalSession::PublishTracks(const std::string& sdp,
                                  const std::list<ZVTrackInfo*>& tracks,
                                  SignalListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::PublishTracks sdp str's size:"
                   << sdp.size() << ", track info size:" << tracks.size();
  if (tracks.empty())
    return kErrorInvalidArgument;
  for (const ZVTrackInfo* track : tracks) {
    if (!track)
      continue;
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::PublishTracks Publish track "
                        "info: track id:"
                     << track->track_id << ", user id:" << track->user_id
                     << ", kind:" << track->kind << ", tag:" << track->tag
                     << ", master:" << track->master;
  }
  if (!WinnerConnected()) {
    LogNotConnected("PublishTracks");
    return kErrorNotConnected;
  }
  StorePublishListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["tracks"] = PublishTrackEntries(tracks);
  message["sdp"] = sdp;
  return SendFrame("pub-tracks", message);
}

int ISignalSession::UnPublishTracks(const std::list<std::string>& track_ids,
                                    SignalListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::UnPublishTracks track info size:"
                   << track_ids.size();
  for (const std::string& id : track_ids) {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::UnPublishTracks UnPublish "
                        "track info: track id:"
                     << id;
  }
  if (!WinnerConnected()) {
    LogNotConnected("UnPublishTracks");
    return kSignalNotConnected;
  }
  StorePublishListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["tracks"] = TrackIdEntries(track_ids);
  return SendFrame("unpub-tracks", message);
}

int ISignalSession::CreatePublishPCWithTracks(
    const std::string& sdp,
    const std::list<ZVTrackInfo*>& tracks,
    SignalListener* listener,
    const std::string& policy) {
  if (sdp.empty() || tracks.empty())
    return kSignalEmptyInput;
  if (!WinnerConnected()) {
    LogNotConnected("CreatePublishPCWithTracks");
    return kSignalNotConnected;
  }
  StorePublishListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["tracks"] = PublishTrackEntries(tracks);
  message["sdp"] = sdp;
  message["policy"] = policy;
  return SendFrame("pubpc", message);
}

int ISignalSession::CreateSubscribePCWithTracks(
    const std::list<ZVTrackInfo*>& tracks,
    SignalListener* listener,
    const std::string& policy) {
  if (!WinnerConnected()) {
    LogNotConnected("CreateSubscribePCWithTracks");
    return kSignalNotConnected;
  }
  StoreSubscribeListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["policy"] = policy;
  message["tracks"] = SubscribeTrackEntries(tracks);
  return SendFrame("subpc", message);
}

int ISignalSession::CloseSubscribePC(const std::string& pc_id,
                                     SignalListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::CloseSubscribePC pc id:" << pc_id;
  if (!WinnerConnected()) {
    LogNotConnected("CloseSubscribePC");
    return kSignalNotConnected;
  }
  StoreSubscribeListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["pcid"] = pc_id;
  return SendFrame("subpc-close", message);
}

int ISignalSession::RestartSubscriberPC(const std::string& pc_id,
                                        SignalListener* listener) {
  if (!WinnerConnected()) {
    LogNotConnected("RestartSubscriberPC");
    return kSignalNotConnected;
  }
  StoreSubscribeListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["pcid"] = pc_id;
  return SendFrame("subpc-restart", message);
}

int ISignalSession::SubscribeTracks(const std::list<ZVTrackInfo*>& tracks,
                                    SignalListener* listener) {
  if (!WinnerConnected()) {
    LogNotConnected("SubscribeTracks");
    return kSignalNotConnected;
  }
  StoreSubscribeListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["tracks"] = SubscribeTrackEntries(tracks);
  std::string frame = "sub-tracks=" + JsonCompact(message);
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::SubscribeTracks sub-tracks :"
                   << frame;
  return SendText(frame);
}

int ISignalSession::UnSubscribeTracks(const std::list<std::string>& track_ids,
                                      SignalListener* listener) {
  for (const std::string& id : track_ids) {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::UnSubscribeTracks tracks id:"
                     << id;
  }
  if (!WinnerConnected()) {
    LogNotConnected("UnSubscribeTracks");
    return kSignalNotConnected;
  }
  StoreSubscribeListener(listener);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["tracks"] = TrackIdEntries(track_ids);
  return SendFrame("unsub-tracks", message);
}

int ISignalSession::KickoutUser(const std::string& user_id) {
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::KickoutUser Want to kickout "
                      "user:"
                   << user_id;
  if (!Winner())
    return kSignalNotConnected;
  // The server expects this exact text, member order and blank included.
  std::string escaped = Json::Value(user_id).toStyledString();
  escaped = escaped.substr(1, escaped.rfind('"') - 1);
  return SendText("control={\"rpcid\":\"" + NewRpcId() +
                  "\",\"command\":\"kickplayer\", \"playerid\":\"" + escaped +
                  "\"}");
}

int ISignalSession::MuteTracks(const std::list<std::string>& track_ids,
                               bool muted,
                               SignalResultCallback callback) {
  for (const std::string& id : track_ids) {
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::MuteTracks track id:" << id
                     << ", mute flag:" << (muted ? 1 : 0);
  }
  if (track_ids.empty()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::MuteTracks track list is "
                         "empty!";
    return kSignalEmptyInput;
  }
  if (!WinnerConnected()) {
    LogNotConnected("MuteTracks");
    return kSignalNotConnected;
  }
  Json::Value tracks(Json::arrayValue);
  for (const std::string& id : track_ids) {
    Json::Value entry(Json::objectValue);
    entry["trackid"] = id;
    entry["muted"] = muted;
    tracks.append(entry);
  }
  Json::Value message(Json::objectValue);
  const std::string rpc_id = NewRpcId();
  message["rpcid"] = rpc_id;
  message["tracks"] = tracks;
  StoreCallback(rpc_id, std::move(callback));
  return SendFrame("mute-tracks", message);
}

int ISignalSession::CreateMerge(const ZVTranscodingLiveStreamingConfig& config,
                                SignalResultCallback callback) {
  if (!WinnerConnected()) {
    LogNotConnected("CreateMerge");
    return kErrorNotConnected;
  }
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["id"] = config.stream_id;
  message["publishUrl"] = config.publish_url;
  message["width"] = config.width;
  message["height"] = config.height;
  message["fps"] = config.fps;
  message["kbps"] = config.bitrate;
  message["minRate"] = config.min_bitrate;
  message["maxRate"] = config.max_bitrate;
  message["stretchMode"] = StretchModeName(config.stretch_mode);
  message["holdLastFrame"] = config.hold_last_frame;
  if (ImageQualifies(config.merge_background))
    message["background"] = ImageObject(config.merge_background);
  Json::Value watermarks(Json::arrayValue);
  for (const auto& image : config.watermarks) {
    if (ImageQualifies(image))
      watermarks.append(ImageObject(image));
  }
  if (!watermarks.empty())
    message["watermarks"] = watermarks;
  StoreCallback(config.stream_id, std::move(callback));
  return SendFrame("create-merge-job", message);
}

int ISignalSession::UpdateMergeTracks(
    const std::string& job_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& add,
    const std::list<std::string>& remove) {
  if (!WinnerConnected()) {
    LogNotConnected("UpdateMergeTracks");
    return kErrorNotConnected;
  }
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    merge_job_id_ = job_id;
  }
  Json::Value message(Json::objectValue);
  message["id"] = job_id;
  message["rpcid"] = NewRpcId();
  if (!add.empty()) {
    Json::Value entries(Json::arrayValue);
    for (const auto& track : add)
      entries.append(LayoutEntry(track));
    message["add"] = entries;
  }
  if (!remove.empty())
    message["remove"] = TrackIdEntries(remove);
  return SendFrame("update-merge-tracks", message);
}

int ISignalSession::StopMerge(const std::string& job_id, int delay_ms) {
  if (!WinnerConnected()) {
    LogNotConnected("StopMerge");
    return kErrorNotConnected;
  }
  Json::Value message(Json::objectValue);
  message["id"] = job_id;
  message["delayMillisecond"] = delay_ms;
  return SendFrame("stop-merge", message);
}

int ISignalSession::SendCustomMessage(
    const std::list<std::string>& target_users,
    const std::string& type,
    const std::string& message_id,
    const std::string& text) {
  if (!IsAuthed()) {
    LogNotConnected("SendCustomMessage");
    return kSignalNotSignedIn;
  }
  if (text.empty()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::SendCustomMessage message_ "
                         "is empty!";
    return kSignalEmptyInput;
  }
  Json::Value message(Json::objectValue);
  if (!message_id.empty())
    message["msgid"] = message_id;
  if (!target_users.empty()) {
    Json::Value targets(Json::arrayValue);
    for (const std::string& user : target_users)
      targets.append(user);
    message["target"] = targets;
  }
  message["type"] = type;
  message["text"] = text;
  return SendFrame("send-message", message);
}

int ISignalSession::SendQosMessage(const std::string& json) {
  if (!IsAuthed()) {
    LogNotConnected("SendQosMessage");
    return kSignalNotSignedIn;
  }
  return SendText("send-qos-message=" + json);
}

int ISignalSession::UpdateSubscribeTracksProfile(const std::string& track_id,
                                                 int profile) {
  if (!IsAuthed()) {
    LogNotConnected("UpdateSubscribeTracksProfile");
    return kSignalNotSignedIn;
  }
  Json::Value entry(Json::objectValue);
  entry["trackid"] = track_id;
  entry["profile"] = VideoProfile(profile).Serialize();
  Json::Value tracks(Json::arrayValue);
  tracks.append(entry);
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["tracks"] = tracks;
  return SendFrame("set-sub-profile", message);
}

int ISignalSession::StartLiveStreaming(
    const ZVDirectLiveStreamingConfig& config,
    SignalResultCallback callback) {
  if (!IsAuthed()) {
    LogNotConnected("StartLiveStreaming");
    return kErrorNotConnected;
  }
  if (!config.video_track && !config.audio_track) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::StartLiveStreaming no tracks "
                         "for living!";
    return kErrorInvalidArgument;
  }
  Json::Value tracks(Json::arrayValue);
  for (ZVTrack* track : {static_cast<ZVTrack*>(config.video_track),
                         static_cast<ZVTrack*>(config.audio_track)}) {
    if (!track)
      continue;
    std::string id = track->GetTrackID();
    if (id.empty())
      continue;
    Json::Value entry(Json::objectValue);
    entry["trackid"] = id;
    tracks.append(entry);
  }
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["id"] = config.stream_id;
  message["publishUrl"] = config.publish_url;
  message["audioOnly"] = config.video_track == nullptr;
  if (!tracks.empty())
    message["tracks"] = tracks;
  StoreCallback(config.stream_id, std::move(callback));
  return SendFrame("create-forward-job", message);
}

int ISignalSession::StopLiveStreaming(const std::string& stream_id,
                                      int delay_ms) {
  if (!Winner())
    return kSignalNotConnected;
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["id"] = stream_id;
  message["delayMillisecond"] = delay_ms;
  return SendFrame("stop-forward", message);
}

int ISignalSession::SendRelay(
    const char* command,
    const MediaRelayRoomInfo& source,
    const std::vector<MediaRelayRoomInfo>& destinations) {
  if (!IsAuthed()) {
    LogNotConnected(command);
    return kSignalNotSignedIn;
  }
  Json::Value source_info(Json::objectValue);
  source_info["roomName"] = source.room_name;
  source_info["token"] = source.token;
  source_info["playerId"] = source.user_id;
  Json::Value destination_infos(Json::objectValue);
  for (const MediaRelayRoomInfo& room : destinations) {
    Json::Value info(Json::objectValue);
    info["token"] = room.token;
    info["roomName"] = room.room_name;
    info["playerId"] = room.user_id;
    destination_infos[room.room_name] = info;
  }
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  message["sourceInfo"] = source_info;
  message["destinationInfos"] = destination_infos;
  return SendFrame(command, message);
}

int ISignalSession::StartMediaRelay(
    const MediaRelayRoomInfo& source,
    const std::vector<MediaRelayRoomInfo>& destinations) {
  return SendRelay("start-media-relay", source, destinations);
}

int ISignalSession::UpdateMediaRelay(
    const MediaRelayRoomInfo& source,
    const std::vector<MediaRelayRoomInfo>& destinations) {
  return SendRelay("update-media-relay", source, destinations);
}

int ISignalSession::StopMediaRelay() {
  if (!Winner())
    return kSignalNotConnected;
  Json::Value message(Json::objectValue);
  message["rpcid"] = NewRpcId();
  return SendFrame("stop-media-relay", message);
}

}  // namespace zelvo
