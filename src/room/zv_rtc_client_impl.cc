/*
 * Carries one client's calls to the room manager and reports them to telemetry. Once the engine is
 * gone the room manager pointer is null: calls that have a listener or callback to tell are then
 * refused on a separate queue, and the other room calls do no more than report. Pending answers
 * carry the shared alive flag, which the destructor clears before it waits for answers already
 * running. The getters for tracks, users and statistics rebuild a member and return a reference to
 * it, so a result lasts until the same getter is called again or the client is destroyed.
 */
#include "src/room/zv_rtc_client_impl.h"

#include <json/json.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/task_queue.h"
#include "rtc_base/time_utils.h"
#include "src/common/user_track_record_callback.h"
#include "src/common/zv_track_internal.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_manager.h"
#include "src/room/zv_rtc_engine.h"
#include "src/rtc/stats_helper.h"
#include "src/sdk/platform_internal.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::ZVRTCClientImpl::";
// One minute, measured from the first call of a statistics getter to the earliest moment its count
// is reported.
constexpr int64_t kStatisticsReportDelayMs = 60000;
// Values of the record's state field: local getters select 1 and remote ones select 3.
constexpr int kStatePublished = 1;
constexpr int kStateSubscribed = 3;

std::string ApiName(const char* operation) {
  return std::string(kClass) + operation;
}

QosManager& Qos() {
  return QosManager::GetInstance();
}

// The listener is only compared with null, never called, so any listener type can be passed.
void ReportValidListener(const char* operation, const void* listener) {
  Json::Value params(Json::objectValue);
  params["valid_listener"] = listener != nullptr;
  Qos().ReportAPIFiredWithParams(ApiName(operation), params);
}

// Keeps the order of the tracks. Entries must not be null, since each one is dereferenced.
std::list<ZVTrackInfo*> RecordsOf(const std::list<ZVTrackInternal*>& tracks) {
  std::list<ZVTrackInfo*> records;
  for (ZVTrackInternal* track : tracks)
    records.push_back(track->GetTrackInfo());
  return records;
}

// The telemetry session of one join: the monotonic time in ms followed by a
// random number below 32768.
std::string MakeSessionId() {
  // The two numbers are joined without a separator: time 5000 and random number 17 give "500017".
  return std::to_string(rtc::TimeMillis()) + std::to_string(rand() % 32768);
}

// The answers of clients whose engine has gone. Their listeners expect
// the engine thread's name; made at the first such answer and kept for the
// process's life.
rtc::TaskQueue& QueueWithoutEngine() {
  // Held by a pointer that is never deleted, so no destructor stops the queue at process exit
  // while a client might still post to it.
  static rtc::TaskQueue* const queue = new rtc::TaskQueue("ZVSignalEngine");
  return *queue;
}

// Follows the operation's name in logs and error messages, which is why it starts with a space.
constexpr char kNoEngine[] =
    " is not available: the engine of this client was shut down";

}  // namespace

// The listener is only remembered here; CreateClient has already set it on the room manager. This
// copy serves to detach it later and to answer a Join without an engine.
ZVRTCClientImpl::ZVRTCClientImpl(const ZVRTCClientConfig& config,
                                 RoomManager* room_manager,
                                 ZVClientEventListener* listener)
    : room_manager_(room_manager), listener_(listener) {
  if (room_manager_)
    room_manager_->SetClientConfig(config);
}

ZVRTCClientImpl::~ZVRTCClientImpl() {
  // Answers still to come for this client's calls find the flag cleared;
  // the waits below see out one that found it set.
  *alive_ = false;
  // The room manager may outlive this client (an explicit Init); the
  // application frees its listeners once DestroyClient returns.
  if (room_manager_) {
    room_manager_->DetachClientEventListener(listener_);
    room_manager_->DetachLiveStreamingListener(live_streaming_listener_);
    room_manager_->DetachNetworkQualityListener(network_quality_listener_);
    // Must follow the detaching: with the order reversed, a callback could start after the wait
    // and still find a listener that the application is about to free.
    room_manager_->WaitOutEngineCallbacks();
  }
  // No wait is needed if nothing was ever posted, and the queue is then not even created. On the
  // queue itself, as when a listener destroys the client from inside an answer, waiting would
  // block the very task it waits for.
  if (!answered_without_engine_ || QueueWithoutEngine().IsCurrent())
    return;
  rtc::Event passed;
  // The queue runs its tasks in order, so once this one runs, the answers posted before it are
  // finished. The captured reference stays valid because this thread waits below.
  QueueWithoutEngine().PostTask([&passed] { passed.Set(); });
  passed.Wait(rtc::Event::kForever);
}

// Posts an answer that may run after the client has gone. It therefore captures the alive flag
// instead of `this`, and `answer` must not touch the client's members either.
void ZVRTCClientImpl::AnswerWithoutEngine(std::function<void()> answer) {
  answered_without_engine_ = true;
  QueueWithoutEngine().PostTask([alive = alive_, answer = std::move(answer)] {
    if (*alive)
      answer();
  });
}

// Cuts the client off from an engine that is going down. It has to run while the room manager
// still exists, because it asks it for the current listener.
void ZVRTCClientImpl::ForgetRoomManager() {
  // A listener that was replaced on the room manager is no longer this
  // client's to call.
  if (room_manager_ && room_manager_->client_event_listener() != listener_)
    listener_ = nullptr;
  // From here on the methods take their branch for a missing engine, and the destructor has
  // nothing to detach.
  room_manager_ = nullptr;
}

void ZVRTCClientImpl::RefuseJoin() {
  RTC_LOG(LS_WARNING) << kClass << "Join" << kNoEngine;
  // Copied to a local so that the posted answer does not read the member from another thread.
  ZVClientEventListener* const listener = listener_;
  if (!listener)
    return;
  AnswerWithoutEngine([listener] {
    // Lives on the queue's stack, so the pointer passed to the listener is valid only during the
    // callback.
    ZVConnectionDisconnectedInfo info;
    info.reason = ZVConnectionDisconnectedInfo::kError;
    info.error_code = kZVErrorNotConnected;
    info.error_message = std::string("Join") + kNoEngine;
    listener->OnConnectionStateChanged(ZVConnectionState::kDisconnected, &info);
  });
}

// The role listener gets an error on the queue and never from inside SetClientRole itself. Without
// a listener the refusal is only logged.
void ZVRTCClientImpl::RefuseRole(ZVClientRoleListener* listener) {
  RTC_LOG(LS_WARNING) << kClass << "SetClientRole" << kNoEngine;
  if (!listener)
    return;
  AnswerWithoutEngine([listener] {
    listener->OnClientRoleError(kZVErrorNotConnected,
                                std::string("SetClientRole") + kNoEngine);
  });
}

void ZVRTCClientImpl::RefuseRelay(const char* operation,
                                  ZVMediaRelayListener* listener) {
  RTC_LOG(LS_WARNING) << kClass << operation << kNoEngine;
  if (!listener)
    return;
  // Built before posting, so the answer owns its text and does not depend on the `operation`
  // pointer.
  const std::string message = operation + std::string(kNoEngine);
  AnswerWithoutEngine([listener, message] {
    listener->OnMediaRelayError(kZVErrorNotConnected, message);
  });
}

void ZVRTCClientImpl::SetClientRole(ZVClientRole role,
                                    ZVClientRoleListener* listener) {
  RTC_LOG(LS_INFO) << kClass << "SetClientRole role:" << static_cast<int>(role);
  // The alive flag goes along with the listener so that an answer arriving after this client's
  // destruction can be dropped.
  if (room_manager_)
    room_manager_->SetClientRole(role, listener, alive_);
  else
    RefuseRole(listener);
  Json::Value params(Json::objectValue);
  params["client_role"] = static_cast<int>(role);
  Qos().ReportAPIFiredWithParams(ApiName("SetClientRole"), params);
}

void ZVRTCClientImpl::SetAutoSubscribe(bool auto_subscribe) {
  RTC_LOG(LS_INFO) << kClass << "SetAutoSubscribe " << auto_subscribe;
  if (room_manager_)
    room_manager_->SetAutoSubscribe(auto_subscribe);
  Json::Value params(Json::objectValue);
  params["auto_subscribe"] = auto_subscribe;
  Qos().ReportAPIFiredWithParams(ApiName("SetAutoSubscribe"), params);
}

void ZVRTCClientImpl::Join(const std::string& room_token,
                           const std::string& user_data) {
  RTC_LOG(LS_INFO) << kClass << "Join user_data:" << user_data;
  // Set before the report, so that the Join call itself already belongs to the new session.
  Qos().SetSessionId(MakeSessionId());
  Json::Value params(Json::objectValue);
  params["token"] = room_token;
  params["user_data"] = user_data;
  Qos().ReportAPIFiredWithParams(ApiName("Join"), params);
  if (room_manager_)
    room_manager_->Join(room_token, user_data);
  else
    RefuseJoin();
}

void ZVRTCClientImpl::Leave() {
  RTC_LOG(LS_INFO) << kClass << "Leave";
  // Reported while the session id is still set; it is cleared as the last step.
  Qos().ReportAPIFired(ApiName("Leave"));
  if (room_manager_)
    room_manager_->Leave();
  Qos().SetSessionId("");
}

// A client without an engine counts as disconnected.
ZVConnectionState ZVRTCClientImpl::GetConnectionState() {
  return room_manager_ ? room_manager_->GetConnectionState()
                       : ZVConnectionState::kDisconnected;
}

void ZVRTCClientImpl::Publish(const std::list<ZVLocalTrack*>& tracks,
                              ZVPublishResultCallback* callback) {
  RTC_LOG(LS_INFO) << kClass << "Publish tracks:" << tracks.size();
  // Turns the application's pointers into the internals the engine knows. The report below uses
  // this list, while the log line above counts what the application passed.
  const std::list<ZVTrackInternal*> internals =
      ZVRTCEngine::Get().LocalInternals(tracks);
  if (room_manager_) {
    room_manager_->Publish(internals, callback, alive_);
  } else {
    RTC_LOG(LS_WARNING) << kClass << "Publish" << kNoEngine;
    if (callback) {
      // Answered later on the queue, so the application's callback does not run inside its own
      // Publish call.
      AnswerWithoutEngine([callback] {
        callback->OnPublishError(kZVErrorNotConnected,
                                 std::string("Publish") + kNoEngine);
      });
    }
  }
  Qos().ReportAPIFiredWithLocalTracks(ApiName("Publish"), RecordsOf(internals));
}

void ZVRTCClientImpl::UnPublish(const std::list<ZVLocalTrack*>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "UnPublish tracks:" << tracks.size();
  const std::list<ZVTrackInternal*> internals =
      ZVRTCEngine::Get().LocalInternals(tracks);
  // Without an engine there is nothing to withdraw; the call is still reported.
  if (room_manager_)
    room_manager_->UnPublish(internals);
  Qos().ReportAPIFiredWithLocalTracks(ApiName("UnPublish"),
                                      RecordsOf(internals));
}

// Turns public remote tracks into their internals through the track id. Null and unknown entries
// are skipped, and a track listed twice appears twice in the result. Without a room manager the
// result is empty.
std::list<ZVTrackInternal*> ZVRTCClientImpl::RemoteInternals(
    const std::list<ZVRemoteTrack*>& tracks) {
  std::list<ZVTrackInternal*> internals;
  if (!room_manager_)
    return internals;
  // The entries are matched by address against the stored objects and never
  // called: the application may pass a track the room has already freed.
  const IUserTrackRecordCallback::VideoTrackMap videos =
      room_manager_->GetRemoteVideoTracks();
  const IUserTrackRecordCallback::AudioTrackMap audios =
      room_manager_->GetRemoteAudioTracks();
  for (ZVRemoteTrack* track : tracks) {
    if (!track)
      continue;
    std::string track_id;
    for (const auto& entry : videos) {
      // Both sides must be pointers to the same base type, because the address of a base part may
      // differ from that of the whole object.
      if (static_cast<ZVRemoteTrack*>(entry.second.get()) == track)
        track_id = entry.first;
    }
    for (const auto& entry : audios) {
      if (static_cast<ZVRemoteTrack*>(entry.second.get()) == track)
        track_id = entry.first;
    }
    // No stored object has this address, so the entry is left out instead of failing the whole
    // call.
    if (track_id.empty())
      continue;
    // The store keeps the record as long as the public object it holds.
    if (IUserTrackRecordCallback::RecordPtr record =
            room_manager_->GetTrackRecord(kRemoteRecords, track_id))
      internals.push_back(record.get());
  }
  return internals;
}

void ZVRTCClientImpl::Subscribe(const std::list<ZVRemoteTrack*>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "Subscribe tracks:" << tracks.size();
  // Resolved before the subscription and used again for the report. Without a room manager the
  // list is empty, and so is the reported one.
  const std::list<ZVTrackInternal*> internals = RemoteInternals(tracks);
  if (room_manager_)
    room_manager_->Subscribe(internals);
  Qos().ReportAPIFiredWithRemoteTracks(ApiName("Subscribe"),
                                       RecordsOf(internals));
}

void ZVRTCClientImpl::UnSubscribe(const std::list<ZVRemoteTrack*>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "UnSubscribe tracks:" << tracks.size();
  const std::list<ZVTrackInternal*> internals = RemoteInternals(tracks);
  if (room_manager_)
    room_manager_->UnSubscribe(internals);
  Qos().ReportAPIFiredWithRemoteTracks(ApiName("UnSubscribe"),
                                       RecordsOf(internals));
}

void ZVRTCClientImpl::SendMessage(const std::list<std::string>& users,
                                  const std::string& message_id,
                                  const std::string& message) {
  RTC_LOG(LS_INFO) << kClass << "SendMessage message_id:" << message_id
                   << ", users:" << users.size();
  if (room_manager_)
    room_manager_->SendCustomMessage(users, message_id, message);
  Json::Value params(Json::objectValue);
  params["message_id"] = message_id;
  params["message"] = message;
  // The report leaves out "users" when the list is empty. The room manager gets the empty list as
  // it is.
  if (!users.empty()) {
    Json::Value ids(Json::arrayValue);
    for (const std::string& user : users)
      ids.append(user);
    params["users"] = ids;
  }
  Qos().ReportAPIFiredWithParams(ApiName("SendMessage"), params);
}

void ZVRTCClientImpl::SetLiveStreamingListener(
    ZVLiveStreamingListener* listener) {
  // Kept even without a room manager; the destructor uses it to detach exactly this listener.
  live_streaming_listener_ = listener;
  if (room_manager_)
    room_manager_->SetLiveStreamingListener(listener);
  ReportValidListener("SetLiveStreamingListener", listener);
}

void ZVRTCClientImpl::StartLiveStreaming(
    const ZVTranscodingLiveStreamingConfig& config) {
  if (room_manager_)
    room_manager_->StartLiveStreaming(config);
  Qos().ReportAPIFiredWithTranscodingLiveConfig(ApiName("StartLiveStreaming"),
                                                config);
}

// Reported under the same name as the transcoding overload; the two differ in the report method,
// which fits the type of the configuration.
void ZVRTCClientImpl::StartLiveStreaming(
    const ZVDirectLiveStreamingConfig& config) {
  if (room_manager_)
    room_manager_->StartLiveStreaming(config);
  Qos().ReportAPIFiredWithDirectLiveConfig(ApiName("StartLiveStreaming"),
                                           config);
}

void ZVRTCClientImpl::StopLiveStreaming(
    const ZVTranscodingLiveStreamingConfig& config) {
  if (room_manager_)
    room_manager_->StopLiveStreaming(config);
  Qos().ReportAPIFiredWithTranscodingLiveConfig(ApiName("StopLiveStreaming"),
                                                config);
}

void ZVRTCClientImpl::StopLiveStreaming(
    const ZVDirectLiveStreamingConfig& config) {
  if (room_manager_)
    room_manager_->StopLiveStreaming(config);
  Qos().ReportAPIFiredWithDirectLiveConfig(ApiName("StopLiveStreaming"),
                                           config);
}

void ZVRTCClientImpl::SetTranscodingLiveStreamingTracks(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks) {
  // The track change needs a room manager, but the report with the stream id and tracks is made in
  // either case.
  if (room_manager_)
    room_manager_->SetTranscodingLiveStreamingTracks(stream_id, tracks);
  Qos().ReportAPIFiredWithTranscodingTracks(
      ApiName("SetTranscodingLiveStreamingTracks"), stream_id, tracks);
}

void ZVRTCClientImpl::RemoveTranscodingLiveStreamingTracks(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks) {
  if (room_manager_)
    room_manager_->RemoveTranscodingLiveStreamingTracks(stream_id, tracks);
  Qos().ReportAPIFiredWithTranscodingTracks(
      ApiName("RemoveTranscodingLiveStreamingTracks"), stream_id, tracks);
}

void ZVRTCClientImpl::SetRemoteAudioMixedFrameListener(
    ZVRemoteAudioMixedFrameListener* listener) {
  ReportValidListener("SetRemoteAudioMixedFrameListener", listener);
  // Does not go through the room manager, so the listener is passed on even when the engine of
  // this client is gone.
  SetRemoteAudioMixedFrameListenerInternal(listener);
}

const std::list<ZVLocalTrack*>& ZVRTCClientImpl::GetPublishedTracks() {
  Qos().ReportAPIFired(ApiName("GetPublishedTracks"));
  published_tracks_.clear();
  // The slots belong to the engine and not to this client, so the list holds every local track in
  // the published state, whichever client published it.
  for (LocalTrackSlot* slot : ZVRTCEngine::Get().AllSlots()) {
    std::shared_ptr<ZVTrackInternal> internal = slot->internal();
    // A slot without a track has no internal and is passed over.
    if (internal && internal->GetTrackInfo()->state == kStatePublished)
      published_tracks_.push_back(slot->track);
  }
  return published_tracks_;
}

// Needs a room manager, which both callers check first. The track pointers in the result are not
// owned by it: they stay valid only as long as the room keeps those tracks.
ZVRemoteUser ZVRTCClientImpl::MakeRemoteUser(const std::string& user_id) {
  ZVRemoteUser user;
  user.user_id = user_id;
  user.user_data = room_manager_->GetUserInfo(user_id).user_data;
  // The maps are ordered by track id.
  for (const auto& entry : room_manager_->GetRemoteVideoTracks()) {
    if (entry.second && entry.second->GetUserID() == user_id)
      user.video_tracks.push_back(entry.second.get());
  }
  for (const auto& entry : room_manager_->GetRemoteAudioTracks()) {
    if (entry.second && entry.second->GetUserID() == user_id)
      user.audio_tracks.push_back(entry.second.get());
  }
  return user;
}

const std::list<ZVRemoteUser>& ZVRTCClientImpl::GetRemoteUsers() {
  Qos().ReportAPIFired(ApiName("GetRemoteUsers"));
  remote_users_.clear();
  if (!room_manager_)
    return remote_users_;
  // The room's user list can contain this client's own user, which is not a remote one.
  const std::string own_id = room_manager_->user_id();
  for (const ZVRemoteUserInfo& info : room_manager_->GetUserInfoList()) {
    if (info.user_id != own_id)
      remote_users_.push_back(MakeRemoteUser(info.user_id));
  }
  return remote_users_;
}

const ZVRemoteUser& ZVRTCClientImpl::GetRemoteUsers(
    const std::string& user_id) {
  Json::Value params(Json::objectValue);
  params["user_id"] = user_id;
  Qos().ReportAPIFiredWithParams(ApiName("GetRemoteUsers"), params);
  // Reset first, so nothing of an earlier user remains. Without a room manager the result is this
  // empty user, without even the id asked for.
  remote_user_ = ZVRemoteUser();
  if (room_manager_)
    remote_user_ = MakeRemoteUser(user_id);
  return remote_user_;
}

// Reports a getter's use once instead of on each call, since such getters may be polled. With
// calls at 1000, 2000 and 61000 ms, the first opens the window and the third, exactly 60000 ms
// later, reports a count of 3.
void ZVRTCClientImpl::CountStatisticsCall(CallCounter& counter,
                                          const char* api_name) {
  const int64_t now = rtc::TimeMillis();
  // Zero means that no call has been counted yet.
  if (counter.window_start_ms == 0)
    counter.window_start_ms = now;
  ++counter.count;
  if (now - counter.window_start_ms < kStatisticsReportDelayMs)
    return;
  Json::Value params(Json::objectValue);
  params["count"] = counter.count;
  Qos().ReportAPIFiredWithParams(ApiName(api_name), params);
  // Moves the start so far ahead that the difference stays negative, and this counter reports no
  // more. The subtraction cannot overflow, as the current time is not negative.
  counter.window_start_ms = std::numeric_limits<int64_t>::max();
}

// Collects the engine's published tracks of one sort. With `audio` false it takes every kind other
// than "audio", not just "video".
std::list<ZVTrackInternal*> ZVRTCClientImpl::PublishedLocalInternals(
    bool audio) {
  std::list<ZVTrackInternal*> internals;
  for (LocalTrackSlot* slot : ZVRTCEngine::Get().AllSlots()) {
    std::shared_ptr<ZVTrackInternal> internal = slot->internal();
    if (!internal)
      continue;
    const ZVTrackInfo* info = internal->GetTrackInfo();
    // The public object keeps the internal alive through the getter.
    if (info->state == kStatePublished && (info->kind == "audio") == audio)
      internals.push_back(internal.get());
  }
  return internals;
}

// Selects subscribed tracks of the given kind. An empty kind takes audio and video together and
// still leaves out any other kind.
std::list<ZVTrackInternal*> ZVRTCClientImpl::SubscribedRemoteInternals(
    const std::string& kind) {
  std::list<ZVTrackInternal*> internals;
  if (!room_manager_)
    return internals;
  // The store keeps these records alive while the room manager lives; the
  // getters run on the thread that would destroy it.
  for (const auto& entry : room_manager_->GetTrackRecords(kRemoteRecords)) {
    // The record is read through the internal that the store holds; no public track object is
    // needed.
    const ZVTrackInfo* info = entry.second->GetTrackInfo();
    if (info->state == kStateSubscribed &&
        (kind.empty() ? info->kind == "audio" || info->kind == "video"
                      : info->kind == kind))
      internals.push_back(entry.second.get());
  }
  return internals;
}

const std::map<std::string, ZVLocalAudioTrackStats>&
ZVRTCClientImpl::GetLocalAudioTrackStats() {
  CountStatisticsCall(local_audio_calls_, "GetLocalAudioTrackStats");
  // Cleared before filling, so that tracks no longer published drop out of the result.
  local_audio_stats_.clear();
  FillLocalAudioTrackStats(PublishedLocalInternals(true), local_audio_stats_);
  return local_audio_stats_;
}

const std::map<std::string, ZVRemoteAudioTrackStats>&
ZVRTCClientImpl::GetRemoteAudioTrackStats() {
  CountStatisticsCall(remote_audio_calls_, "GetRemoteAudioTrackStats");
  remote_audio_stats_.clear();
  // Without a room manager the list of tracks is empty, so the caller gets a map with no new
  // entries.
  FillRemoteAudioTrackStats(SubscribedRemoteInternals("audio"),
                            remote_audio_stats_);
  return remote_audio_stats_;
}

// Unlike the other statistics, each key leads to a list, so one local video track can have several
// entries.
const std::map<std::string, std::list<ZVLocalVideoTrackStats>>&
ZVRTCClientImpl::GetLocalVideoTrackStats() {
  CountStatisticsCall(local_video_calls_, "GetLocalVideoTrackStats");
  local_video_stats_.clear();
  FillLocalVideoTrackStats(PublishedLocalInternals(false), local_video_stats_);
  return local_video_stats_;
}

const std::map<std::string, ZVRemoteVideoTrackStats>&
ZVRTCClientImpl::GetRemoteVideoTrackStats() {
  CountStatisticsCall(remote_video_calls_, "GetRemoteVideoTrackStats");
  remote_video_stats_.clear();
  // Only tracks in the subscribed state are asked for; an announced but unsubscribed track is not
  // passed on.
  FillRemoteVideoTrackStats(SubscribedRemoteInternals("video"),
                            remote_video_stats_);
  return remote_video_stats_;
}

void ZVRTCClientImpl::SetNetworkQualityListener(
    ZVNetworkQualityListener* listener) {
  ReportValidListener("SetNetworkQualityListener", listener);
  // Remembered even without a room manager, so that the destructor can name this listener when it
  // detaches.
  network_quality_listener_ = listener;
  if (room_manager_)
    room_manager_->SetNetworkQualityListener(listener);
}

const std::map<std::string, ZVNetworkQuality>&
ZVRTCClientImpl::GetUserNetworkQuality() {
  CountStatisticsCall(network_quality_calls_, "GetUserNetworkQuality");
  network_quality_.clear();
  // The empty kind asks for audio and video tracks together, since the quality is given per user
  // and not per kind of track.
  FillUserNetworkQuality(SubscribedRemoteInternals(""), network_quality_);
  return network_quality_;
}

void ZVRTCClientImpl::StartMediaRelay(const ZVMediaRelayConfiguration& config,
                                      ZVMediaRelayListener* listener) {
  // The room manager gets the alive flag with the listener, as for SetClientRole. Without an
  // engine the listener gets an error later, from the queue.
  if (room_manager_)
    room_manager_->StartMediaRelay(config, listener, alive_);
  else
    RefuseRelay("StartMediaRelay", listener);
  Qos().ReportAPIFiredWithMediaRelayConfig(ApiName("StartMediaRelay"), config);
}

void ZVRTCClientImpl::UpdateMediaRelay(const ZVMediaRelayConfiguration& config,
                                       ZVMediaRelayListener* listener) {
  if (room_manager_)
    room_manager_->UpdateMediaRelay(config, listener, alive_);
  else
    RefuseRelay("UpdateMediaRelay", listener);
  Qos().ReportAPIFiredWithMediaRelayConfig(ApiName("UpdateMediaRelay"), config);
}

// The listener here is the one for this call's own outcome; if the engine is gone, it is told that
// stopping was not possible.
void ZVRTCClientImpl::StopMediaRelay(ZVMediaRelayListener* listener) {
  if (room_manager_)
    room_manager_->StopMediaRelay(listener, alive_);
  else
    RefuseRelay("StopMediaRelay", listener);
  Qos().ReportAPIFired(ApiName("StopMediaRelay"));
}

}  // namespace zelvo
