// The report operations of the engine's events: one item each.

#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/platform_event.h"
#include "src/common/zv_track_info.h"
#include "src/qos/qos_config_json.h"
#include "src/qos/qos_json.h"
#include "src/qos/qos_manager.h"
#include "src/qos/qos_names.h"
#include "src/qos/qos_track_json.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

namespace {

int64_t TakeTime(int64_t start_ms) {
  return rtc::TimeMillis() - start_ms;
}

// The result fields that the publish and subscribe items share; an empty
// track list leaves "tracks" out.
void SetTrackResultFields(Json::Value* fields,
                          int result_code,
                          int event_reason,
                          Json::Value tracks) {
  (*fields)["result_code"] = result_code;
  (*fields)["event_reason"] = DecimalText(event_reason);
  if (!tracks.isNull())
    (*fields)["tracks"] = std::move(tracks);
}

}  // namespace

void QosManager::ReportInit(bool default_tarvo_dns) {
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReportInit ReportInit id:"
                      << manager_id_;
  auto item = NewItem(QosEventId::kInit);
  item->fields["id"] = manager_id_;
  item->fields["default_tarvo_dns"] = default_tarvo_dns;
  HandleReport(std::move(item));
}

void QosManager::ReportUnInit() {
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReportUnInit ReportUnInit";
  auto item = NewItem(QosEventId::kUnInit);
  item->fields["id"] = manager_id_;
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportJoinRoom(const std::string& room_token,
                                const std::string& user_data,
                                int room_type,
                                int user_role,
                                int audience_latency_level) {
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReportJoinRoom ReportJoinRoom";
  auto item = NewItem(QosEventId::kJoinRoom);
  Json::Value& f = item->fields;
  f["room_token"] = room_token;
  f["user_data"] = user_data;
  f["room_type"] = room_type;
  f["user_role"] = user_role;
  f["audience_latency_level"] = audience_latency_level;
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportMCSAuth(int64_t start_ms,
                               int64_t dns_time_ms,
                               const std::string& agent,
                               const std::string& url,
                               int error_code,
                               int network_code,
                               const std::string& error_message,
                               const std::string& room_token,
                               const std::string& access_token,
                               int fire_times) {
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReportMCSAuth ReportMCSAuth";
  auto item = NewItem(QosEventId::kMCSAuth);
  Json::Value& f = item->fields;
  f["auth_start_time"] = DecimalText(start_ms);
  f["auth_dns_time"] = DecimalText(dns_time_ms);
  f["auth_agent"] = agent;
  f["auth_server_ip"] = "";
  f["auth_url"] = url;
  f["auth_error_code"] = error_code;
  f["auth_network_code"] = network_code;
  f["auth_error_message"] = error_message;
  f["auth_take_time"] = DecimalText(TakeTime(start_ms));
  f["room_token"] = room_token;
  f["access_token"] = access_token;
  f["fire_times"] = fire_times;
  item->urgent = error_code != 0;
  HandleReport(std::move(item));
}

void QosManager::ReportSignalAuth(int64_t start_ms,
                                  int64_t dns_time_ms,
                                  const std::string& server_ip,
                                  const std::string& server_info,
                                  int error_code,
                                  const std::string& error_message,
                                  const std::string& access_token) {
  auto item = NewItem(QosEventId::kSignalAuth);
  Json::Value& f = item->fields;
  f["auth_start_time"] = DecimalText(start_ms);
  f["auth_take_time"] = DecimalText(TakeTime(start_ms));
  f["auth_dns_time"] = DecimalText(dns_time_ms);
  f["auth_server_ip"] = server_ip;
  f["auth_server_info"] = server_info;
  f["auth_error_code"] = error_code;
  f["auth_error_message"] = error_message;
  f["access_token"] = access_token;
  item->urgent = error_code != 0;
  HandleReport(std::move(item));
}

void QosManager::ReportLeaveRoom(int reason_code) {
  auto item = NewItem(QosEventId::kLeaveRoom);
  item->fields["leave_reason_code"] = DecimalText(reason_code);
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportPublisherPC(int64_t start_ms,
                                   int result_code,
                                   const std::string& up_stream_ip,
                                   const std::list<ZVTrackInfo*>& tracks,
                                   int event_reason) {
  auto item = NewItem(QosEventId::kPublisherPC);
  Json::Value& f = item->fields;
  // A number here, unlike the other take times.
  f["signal_take_time"] = static_cast<Json::Int64>(TakeTime(start_ms));
  f["up_stream_ip"] = up_stream_ip;
  SetTrackResultFields(&f, result_code, event_reason,
                       TrackListToJson(tracks, &LocalTrackToJson));
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportPublishTracks(int64_t start_ms,
                                     int result_code,
                                     const std::list<ZVTrackInfo*>& tracks,
                                     int event_reason) {
  auto item = NewItem(QosEventId::kPublishTracks);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  SetTrackResultFields(&f, result_code, event_reason,
                       TrackListToJson(tracks, &LocalTrackToJson));
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportUnPublishTracks(const std::list<std::string>& track_ids,
                                       int event_reason) {
  auto item = NewItem(QosEventId::kUnPublishTracks);
  item->fields["event_reason"] = DecimalText(event_reason);
  if (!track_ids.empty())
    item->fields["tracks"] = TrackIdsToJson(track_ids);
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportSubscriberPC(int64_t start_ms,
                                    int result_code,
                                    const std::string& down_stream_ip,
                                    int event_reason,
                                    const std::list<ZVTrackInfo*>& tracks) {
  auto item = NewItem(QosEventId::kSubscriberPC);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  f["down_stream_ip"] = down_stream_ip;
  SetTrackResultFields(&f, result_code, event_reason,
                       TrackListToJson(tracks, &SubscribedTrackToJson));
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportSubscribeTracks(int64_t start_ms,
                                       int result_code,
                                       const std::list<ZVTrackInfo*>& tracks,
                                       int event_reason) {
  auto item = NewItem(QosEventId::kSubscribeTracks);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  SetTrackResultFields(&f, result_code, event_reason,
                       TrackListToJson(tracks, &SubscribedTrackToJson));
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportFirstFrameDecoded(const std::string& track_id) {
  auto item = NewItem(QosEventId::kFirstFrameDecoded);
  item->fields["track_id"] = track_id;
  HandleReport(std::move(item));
}

void QosManager::ReportUnSubscribeTracks(
    int64_t start_ms,
    int result_code,
    const std::list<std::string>& track_ids,
    int event_reason) {
  auto item = NewItem(QosEventId::kUnSubscribeTracks);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  f["result_code"] = result_code;
  f["event_reason"] = DecimalText(event_reason);
  if (!track_ids.empty())
    f["tracks"] = TrackIdsToJson(track_ids);
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportMuteTracks(int64_t start_ms,
                                  int result_code,
                                  const ZVTrackInfo& track) {
  auto item = NewItem(QosEventId::kMuteTracks);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  f["result_code"] = result_code;
  Json::Value element(Json::objectValue);
  element["track_id"] = track.track_id;
  element["kind"] = track.kind;
  element["muted"] = track.muted;
  f["tracks"].append(element);
  HandleReport(std::move(item));
}

void QosManager::ReportICEConnectionState(bool publishing_side,
                                          int state,
                                          const std::string& state_name,
                                          const std::string& connection_id) {
  auto item = NewItem(QosEventId::kICEConnectionState);
  Json::Value& f = item->fields;
  f["pc_type"] = publishing_side ? 0 : 1;
  f["state"] = state;
  f["state_name"] = state_name;
  f["id"] = connection_id;
  HandleReport(std::move(item));
}

void QosManager::ReportKickoutUser(const std::string& user_id,
                                   int64_t start_ms,
                                   int result_code) {
  auto item = NewItem(QosEventId::kKickoutUser);
  Json::Value& f = item->fields;
  f["user_id"] = user_id;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  f["result_code"] = result_code;
  HandleReport(std::move(item));
}

void QosManager::ReportRoomStateChanged(int state,
                                        const std::string& reason,
                                        int code) {
  auto item = NewItem(QosEventId::kRoomStateChanged);
  Json::Value& f = item->fields;
  f["room_state"] = state;
  f["state_change_code"] = code;
  f["state_change_reason"] = reason;
  HandleReport(std::move(item));
}

void QosManager::ReportCreateMergeJob(const std::string& job_id,
                                      int64_t start_ms,
                                      int result_code) {
  auto item = NewItem(QosEventId::kCreateMergeJob);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  f["result_code"] = result_code;
  f["id"] = job_id;
  HandleReport(std::move(item));
}

void QosManager::ReportStopMerge(const std::string& job_id) {
  auto item = NewItem(QosEventId::kStopMerge);
  item->fields["id"] = job_id;
  // Replaces the item's UTC stamp in the upload, as the endpoint expects.
  item->fields["timestamp"] = DecimalText(rtc::TimeMillis());
  HandleReport(std::move(item));
}

void QosManager::ReportUpdateMergeTracks(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& add_tracks,
    const std::list<std::string>& remove_track_ids) {
  auto item = NewItem(QosEventId::kUpdateMergeTracks);
  for (const ZVTranscodingLiveStreamingTrack& track : add_tracks)
    item->fields["add"].append(MergeLayoutTrackToJson(track));
  if (!remove_track_ids.empty())
    item->fields["remove"] = TrackIdsToJson(remove_track_ids);
  HandleReport(std::move(item));
}

void QosManager::ReportDefaultSetting(const ZVRTCSetting& setting) {
  auto item = NewItem(QosEventId::kDefaultSetting);
  item->fields["setting"].append(SettingToJson(setting));
  HandleReport(std::move(item));
}

void QosManager::ReportDeviceChanged(int type, const std::string& desc) {
  auto item = NewItem(QosEventId::kDeviceChanged);
  item->fields["type"] = type;
  item->fields["desc"] = desc;
  HandleReport(std::move(item));
}

void QosManager::ReportMediaStatistics(const ZVTrackInfo& track) {
  ReportMediaStatisticsItem(track, track.stats);
  for (const ZVTrackStatistics& layer : track.layer_stats)
    ReportMediaStatisticsItem(track, layer);
}

void QosManager::ReportMediaStatisticsItem(const ZVTrackInfo& track,
                                           const ZVTrackStatistics& stats) {
  auto item = NewItem(QosEventId::kMediaStatistics);
  item->fields["cpu_loading"] = "";
  item->fields["track_stats"].append(TrackStatsToJson(track, stats));
  HandleReport(std::move(item));
}

void QosManager::ReportAbnormalDisconnect(int reason_code,
                                          const std::string& reason,
                                          const std::string& description,
                                          const std::string& node_info) {
  auto item = NewItem(QosEventId::kAbnormalDisconnect);
  Json::Value& f = item->fields;
  f["event_reason_code"] = reason_code;
  f["event_reason"] = reason;
  f["event_description"] = description;
  f["socket_node_info"] = node_info;
  HandleReport(std::move(item));
}

void QosManager::ReportCreateForwardJob(const std::string& job_id,
                                        int64_t start_ms,
                                        int result_code) {
  auto item = NewItem(QosEventId::kCreateForwardJob);
  Json::Value& f = item->fields;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  f["result_code"] = result_code;
  f["id"] = job_id;
  HandleReport(std::move(item));
}

void QosManager::ReportStopForwardJob(const std::string& job_id) {
  auto item = NewItem(QosEventId::kStopForwardJob);
  item->fields["id"] = job_id;
  item->fields["timestamp"] = DecimalText(rtc::TimeMillis());
  HandleReport(std::move(item));
}

void QosManager::ReportSubscribeProfileResponse(const std::string& track_id,
                                                int64_t start_ms,
                                                int result_code,
                                                bool status,
                                                const std::string& profile) {
  auto item = NewItem(QosEventId::kSubscribeProfileResponse);
  Json::Value& f = item->fields;
  f["result_code"] = result_code;
  f["signal_take_time"] = DecimalText(TakeTime(start_ms));
  Json::Value track(Json::objectValue);
  track["track_id"] = track_id;
  track["status"] = status;
  track["profile"] = profile;
  f["tracks"].append(track);
  HandleReport(std::move(item));
}

void QosManager::ReportSubscribeProfileChangedNotify(
    const std::string& track_id,
    const std::string& profile) {
  auto item = NewItem(QosEventId::kSubscribeProfileChangedNotify);
  item->fields["track_id"] = track_id;
  item->fields["profile"] = profile;
  HandleReport(std::move(item));
}

void QosManager::ReportWebsocketConnect(int dns_time_ms,
                                        bool dns_took_effect,
                                        const std::string& resolved_ip,
                                        const std::string& node_info,
                                        int64_t connect_time_ms,
                                        bool success,
                                        int result_code,
                                        const std::string& error_message) {
  auto item = NewItem(QosEventId::kWebsocketConnect);
  Json::Value& f = item->fields;
  f["tarvo_dns_resolve_time"] = 0;
  f["tarvo_dns_take_effect"] = false;
  f["dns_resolve_time"] = dns_time_ms;
  f["dns_take_effect"] = dns_took_effect;
  f["dns_resolved_ip"] = resolved_ip;
  f["socket_node_info"] = node_info;
  f["socket_connect_time"] = static_cast<Json::Int64>(connect_time_ms);
  f["socket_connect_success"] = success;
  f["socket_connect_result_code"] = result_code;
  f["socket_connect_error_message"] = error_message;
  item->urgent = result_code != 0;
  HandleReport(std::move(item));
}

void QosManager::ReportWebsocketHandshake(int64_t handshake_time_ms,
                                          bool success) {
  auto item = NewItem(QosEventId::kWebsocketHandshake);
  item->fields["socket_handshake_time"] =
      static_cast<Json::Int64>(handshake_time_ms);
  item->fields["socket_handshake_success"] = success;
  item->urgent = !success;
  HandleReport(std::move(item));
}

Json::Value QosManager::NetworkStateFieldsLocked() const {
  Json::Value fields(Json::objectValue);
  fields["network_type"] =
      last_network_ ? NetworkTypeCode(last_network_->type) : -1;
  fields["network_name"] = last_network_ ? last_network_->name : "INVALID";
  fields["network_grade"] =
      last_grade_ ? NetworkGradeName(*last_grade_) : "INVALID";
  return fields;
}

void QosManager::ReportNetworkState(Json::Value fields) {
  auto item = NewItem(QosEventId::kNetworkChange);
  item->fields = std::move(fields);
  HandleReport(std::move(item));
}

void QosManager::ReportNetworkChange(const NetworkInfo& info) {
  Json::Value fields;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (last_network_ && last_network_->type == info.type)
      return;
    last_network_ = LastNetwork{info.type, info.name};
    fields = NetworkStateFieldsLocked();
  }
  ReportNetworkState(std::move(fields));
}

void QosManager::ReportNetworkGrade(int grade) {
  Json::Value fields;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (last_grade_ && *last_grade_ == grade)
      return;
    last_grade_ = grade;
    fields = NetworkStateFieldsLocked();
  }
  ReportNetworkState(std::move(fields));
}

void QosManager::ReportFirstFrameCaptured(const std::string& capturer_name,
                                          int width,
                                          int height) {
  auto item = NewItem(QosEventId::kFirstFrameCaptured);
  Json::Value& f = item->fields;
  f["capturer_name"] = capturer_name;
  f["frame_width"] = width;
  f["frame_height"] = height;
  HandleReport(std::move(item));
}

void QosManager::ReportVideoPlayQuality(const std::string& track_id,
                                        int freeze_ms,
                                        int total_ms) {
  auto item = NewItem(QosEventId::kVideoPlayQuality);
  Json::Value& f = item->fields;
  f["track_id"] = track_id;
  f["freeze_duration"] = freeze_ms;
  f["total_duration"] = total_ms;
  HandleReport(std::move(item));
}

void QosManager::ReportAudioPlayQuality(const std::string& track_id,
                                        int freeze_ms,
                                        int total_ms) {
  auto item = NewItem(QosEventId::kAudioPlayQuality);
  Json::Value& f = item->fields;
  f["track_id"] = track_id;
  f["freeze_duration"] = freeze_ms;
  f["total_duration"] = total_ms;
  HandleReport(std::move(item));
}

void QosManager::ReportJoinRoomResult(int64_t start_ms,
                                      int result_code,
                                      const std::string& error_message,
                                      const std::string& node_info) {
  auto item = NewItem(QosEventId::kJoinRoomResult);
  Json::Value& f = item->fields;
  f["join_start_time"] = DecimalText(start_ms);
  f["join_take_time"] = DecimalText(TakeTime(start_ms));
  f["join_result_code"] = result_code;
  f["join_error_msg"] = error_message;
  f["join_node_info"] = node_info;
  item->urgent = true;
  HandleReport(std::move(item));
}

void QosManager::ReportSetClientRole(int role, int audience_latency_level) {
  auto item = NewItem(QosEventId::kSetClientRole);
  item->fields["user_role"] = role;
  item->fields["audience_latency_level"] = audience_latency_level;
  HandleReport(std::move(item));
}

void QosManager::ReportRelay(QosEventId event,
                             const ZVMediaRelayConfiguration& config) {
  Json::Value user_id;  // Null before the first join.
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (user_base_.isObject())
      user_id = user_base_["user_id"];
  }
  auto item = NewItem(event);
  Json::Value& source = item->fields["source_info"];
  source["room_name"] = config.src_room.room_name;
  source["room_token"] = config.src_room.relay_token;
  source["uid"] = user_id;
  for (const ZVMediaRelayRoomInfo& room : config.dst_rooms) {
    Json::Value destination(Json::objectValue);
    destination["room_token"] = room.relay_token;
    destination["room_name"] = room.room_name;
    destination["uid"] = user_id;
    item->fields["destination_infos"].append(destination);
  }
  HandleReport(std::move(item));
}

void QosManager::ReportStartMediaRelay(
    const ZVMediaRelayConfiguration& config) {
  ReportRelay(QosEventId::kStartMediaRelay, config);
}

void QosManager::ReportUpdateMediaRelay(
    const ZVMediaRelayConfiguration& config) {
  ReportRelay(QosEventId::kUpdateMediaRelay, config);
}

void QosManager::ReportStopMediaRelay() {
  HandleReport(NewItem(QosEventId::kStopMediaRelay));
}

}  // namespace zelvo
