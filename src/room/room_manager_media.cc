// The room manager's commands for media and messages: publish and
// unpublish local tracks, subscribe and unsubscribe remote ones, mute, SEI
// and custom messages, and the signalling managers that carry them out.
#include <list>
#include <memory>
#include <string>

#include "api/rtp_sender_interface.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_manager.h"
#include "src/rtc/peer_connection_publish.h"
#include "src/rtc/peer_connection_subscribe.h"
#include "src/signal/signal_publish_manager.h"
#include "src/signal/signal_subscribe_manager.h"

namespace zelvo {
namespace {

// Turns media commands into signalling: a command checks that the room's state allows it, marks
// the track records with the wanted state and hands them to a signalling manager or to the
// session. Publishing and subscribing have a manager each, made on first need by
// EnsureSignalManagers and dropped by ReleaseSignalManagers. The recursive mutex_ guards both
// pointers, so a command can hold it while EnsureSignalManagers locks it again. A call that may
// have to wait for a manager's thread copies the pointer under the mutex and is made outside it.
// After a join, UpdateManagersAfterJoin brings the existing managers up to date.
constexpr char kClass[] = "zelvo::RoomManager::";
constexpr int kAudienceRole = 1;

// Publish and unpublish states of a track record.
constexpr int kStatePublished = 1;
constexpr int kStateUnpublished = 2;
// Both directions write the same state field of a record, so the four values must stay distinct:
// local tracks get 1 or 2 here, remote ones 3 or 4.
constexpr int kStateSubscribed = 3;
constexpr int kStateUnsubscribed = 4;

}  // namespace

// Makes the manager of one side unless it exists, so a command can call this every time. After it
// returns, the pointer of that side is set, and it stays set as long as the caller holds mutex_.
void RoomManager::EnsureSignalManagers(bool publish) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (publish ? static_cast<bool>(publish_manager_)
              : static_cast<bool>(subscribe_manager_))
    return;
  std::shared_ptr<SignalManager> manager;
  PeerConnectionManager* connection = nullptr;
  if (publish) {
    publish_manager_ = std::make_shared<SignalPublishManager>(
        signal_session_, publish_connection_.get(), this, signal_engine_);
    manager = publish_manager_;
    connection = publish_connection_.get();
    // The listener may have been set before this manager existed, so the stored one is handed over
    // here. The subscribing side gets none.
    manager->SetNetworkQualityListener(network_quality_listener_);
  } else {
    subscribe_manager_ = std::make_shared<SignalSubscribeManager>(
        signal_session_, subscribe_connection_.get(), this, signal_engine_);
    manager = subscribe_manager_;
    connection = subscribe_connection_.get();
  }
  manager->SetTransportPolicy(setting_.transport_policy);
  manager->SetClientEventListener(client_event_listener_);
  // The manager becomes the connection's callback last, when policy and listener are in place, so
  // that no callback meets a half configured manager. The connection gets a raw pointer, which is
  // why ReleaseSignalManagers must detach it before the manager goes.
  if (connection)
    connection->SetPeerConnectionCallback(manager.get());
}

// The members are moved out under the mutex and are null from then on, so a later command builds
// new managers. With no managers the call only clears the callbacks.
void RoomManager::ReleaseSignalManagers() {
  std::shared_ptr<SignalPublishManager> publish;
  std::shared_ptr<SignalSubscribeManager> subscribe;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    publish = std::move(publish_manager_);
    subscribe = std::move(subscribe_manager_);
  }
  // Detached first: a kit callback running now finishes before these return,
  // and none reaches a manager after.
  if (publish_connection_)
    publish_connection_->SetPeerConnectionCallback(nullptr);
  if (subscribe_connection_)
    subscribe_connection_->SetPeerConnectionCallback(nullptr);
  // Released outside the mutex: their threads may be waiting for the kit.
  publish.reset();
  subscribe.reset();
}

// The listener is stored before the manager is ensured: a manager made by this call reads the
// stored value, while one that already existed gets it from ShareNetworkQualityListener. A new
// manager is given the same listener twice.
void RoomManager::SetNetworkQualityListener(
    ZVNetworkQualityListener* listener) {
  network_quality_listener_ = listener;
  EnsureSignalManagers(true);
  ShareNetworkQualityListener(listener);
}

// Clears the listener only if it is still the current one. If A was replaced by B, detaching A
// compares B with A, fails and leaves B in place. A null listener does nothing.
void RoomManager::DetachNetworkQualityListener(
    ZVNetworkQualityListener* listener) {
  ZVNetworkQualityListener* expected = listener;
  if (listener &&
      network_quality_listener_.compare_exchange_strong(expected, nullptr)) {
    ShareNetworkQualityListener(nullptr);
  }
}

void RoomManager::ShareNetworkQualityListener(
    ZVNetworkQualityListener* listener) {
  std::shared_ptr<SignalPublishManager> manager;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The shared copy keeps the manager alive through the call below, even if
    // ReleaseSignalManagers runs meanwhile.
    manager = publish_manager_;
  }
  // Outside the mutex: the manager waits for its thread, which takes it.
  if (manager)
    manager->SetNetworkQualityListener(listener);
}

std::shared_ptr<SignalPublishManager>
RoomManager::publish_manager_for_testing() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return publish_manager_;
}

std::shared_ptr<SignalSubscribeManager>
RoomManager::subscribe_manager_for_testing() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return subscribe_manager_;
}

// OnJoinResponse calls this after storing the new rtp_caps_ and before clearing reconnecting_, and
// both matter: the caps are passed on from the member, and the ICE recovery runs only while
// reconnecting_ is set. A side without a manager is skipped and gets its caps from the next
// command.
void RoomManager::UpdateManagersAfterJoin(const std::string& user_id) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  struct Side {
    SignalManager* manager;
    bool publish;
  } sides[] = {{publish_manager_.get(), true},
               {subscribe_manager_.get(), false}};
  for (const Side& side : sides) {
    if (!side.manager)
      continue;
    side.manager->UpdateRtpCaps(rtp_caps_);
    if (side.publish)
      side.manager->SetUserId(user_id);
    if (!reconnecting_)
      continue;
    const int state = side.manager->GetIceConnectionState();
    RTC_LOG(LS_INFO) << kClass << "OnJoinResponse "
                     << (side.publish ? "Publish" : "Subscribe")
                     << " IceConnectionState: " << state;
    // A failed or closed connection goes to HandleAutoReconnect, with 1 for publishing and 2 for
    // subscribing. A disconnected one gets an ICE restart, unless one is already running. In other
    // states, such as connected, the media connection outlived the signalling loss and is left
    // alone.
    if (state == webrtc::PeerConnectionInterface::kIceConnectionFailed ||
        state == webrtc::PeerConnectionInterface::kIceConnectionClosed) {
      side.manager->HandleAutoReconnect(side.publish ? 1 : 2);
    } else if (state == webrtc::PeerConnectionInterface::
                            kIceConnectionDisconnected &&
               !side.manager->IsRestartingIce()) {
      side.manager->HandleRestartIce();
    }
  }
}

// Code and message are copied into the closure, so the caller's temporaries may be gone when it
// runs.
void RoomManager::PostPublishError(const PublishListener& callback,
                                   int code,
                                   const std::string& message) {
  PostToCallListener<ZVPublishResultCallback>(
      callback, [code, message](ZVPublishResultCallback* target) {
        target->OnPublishError(code, message);
      });
}

// All refusals come before any record is touched, so a refused call leaves the tracks as they
// were. The first failing check decides the code: an audience member who has not joined gets
// 21002, not 10051.
void RoomManager::Publish(const std::list<ZVTrackInternal*>& tracks,
                          ZVPublishResultCallback* callback,
                          const CallerFlag& caller) {
  RTC_LOG(LS_INFO) << kClass << "Publish track size: " << tracks.size();
  const PublishListener target{callback, caller};
  if (!signal_session_ || !signal_session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "Publish Join room first, Can't publish tracks when "
                           "room is not connected";
    PostPublishError(
        target, 21002,
        "Can't publish tracks when connection state is not connected");
    return;
  }
  if (client_role_ == kAudienceRole) {
    RTC_LOG(LS_WARNING) << kClass
                        << "Publish Can't publish tracks when client role is "
                           "audience";
    PostPublishError(target, 10051,
                     "Can't publish tracks when client role is audience");
    return;
  }
  if (tracks.empty()) {
    RTC_LOG(LS_WARNING) << kClass << "Publish track info list is empty!";
    PostPublishError(target, 10053, "Track list is empty");
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // mutex_ is already held, so the manager ensured here cannot be released before the calls at the
  // end.
  EnsureSignalManagers(true);
  for (ZVTrackInternal* track : tracks) {
    if (!track)
      continue;
    ZVTrackInfo* info = track->GetTrackInfo();
    info->state = kStatePublished;
    info->result_reported = false;
    // The store takes a share beside the public track's; an internal that
    // nobody shares yet is taken over.
    RecordPtr stored = GetTrackRecord(kLocalRecords, info->local_id);
    // Publishing a stored track again finds the same object and leaves the store alone. Otherwise
    // the existing owner is asked for first, since a second RecordPtr made from the raw pointer of
    // an owned track would delete it twice.
    if (stored.get() != track) {
      RecordPtr shared = track->weak_from_this().lock();
      AddTrackRecord(kLocalRecords, info->local_id,
                     shared ? std::move(shared) : RecordPtr(track));
    }
  }
  // A manager made just now missed UpdateManagersAfterJoin, so caps and user id are handed over
  // with each publish.
  publish_manager_->UpdateRtpCaps(rtp_caps_);
  publish_manager_->SetUserId(user_id_);
  // The publish manager keeps its listener until the result comes; the
  // forwarder lives as long as this object and checks the caller then.
  publish_result_.Set(target);
  publish_manager_->Publish(tracks, 0, callback ? &publish_result_ : nullptr);
}

// Refusals are only logged, as there is no callback to tell. Sending needs a role other than
// audience and a room that has not been left; in the two other cases only the records of destroyed
// tracks are dropped.
void RoomManager::UnPublish(const std::list<ZVTrackInternal*>& tracks) {
  if (client_role_ == kAudienceRole) {
    RTC_LOG(LS_WARNING) << kClass
                        << "UnPublish Can't unpublish tracks when client role "
                           "is audience";
    // A destroyed track still goes: nothing else would free its record.
    FreeDestroyedTrackRecords(tracks);
    return;
  }
  RTC_LOG(LS_INFO) << kClass << "UnPublish track size: " << tracks.size();
  if (tracks.empty())
    return;
  if (left_) {
    RTC_LOG(LS_INFO) << kClass << "UnPublish current room is leaved";
    FreeDestroyedTrackRecords(tracks);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  EnsureSignalManagers(true);
  for (ZVTrackInternal* track : tracks) {
    if (!track)
      continue;
    ZVTrackInfo* info = track->GetTrackInfo();
    info->state = kStateUnpublished;
    info->result_reported = false;
    RTC_LOG(LS_INFO) << kClass << "UnPublish track id:" << info->track_id;
  }
  publish_manager_->UnPublish(tracks, 0);
}

// Drops the store's share of destroyed tracks only. Of a list with one live and one destroyed
// track, the live one keeps its record. Null entries are skipped.
void RoomManager::FreeDestroyedTrackRecords(
    const std::list<ZVTrackInternal*>& tracks) {
  for (ZVTrackInternal* track : tracks) {
    if (track && track->GetTrackInfo()->destroyed)
      RemoveTrackRecord(kLocalRecords, track->GetTrackInfo()->local_id);
  }
}

// Unlike Publish, this checks neither role nor session, so an audience member can subscribe. The
// records are marked before the manager gets them.
void RoomManager::Subscribe(const std::list<ZVTrackInternal*>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "Subscribe track size: " << tracks.size();
  if (tracks.empty()) {
    RTC_LOG(LS_INFO) << kClass << "Subscribe track info list is empty!";
    return;
  }
  for (ZVTrackInternal* track : tracks) {
    if (!track)
      continue;
    ZVTrackInfo* info = track->GetTrackInfo();
    info->state = kStateSubscribed;
    info->result_reported = false;
    RTC_LOG(LS_INFO) << kClass << "Subscribe track id:" << info->track_id;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  EnsureSignalManagers(false);
  subscribe_manager_->SetUserId(user_id_);
  subscribe_manager_->UpdateRtpCaps(rtp_caps_);
  subscribe_manager_->Subscribe(tracks, 0);
}

// The manager gets copied track ids instead of records, so what it is handed does not depend on
// the tracks living on.
void RoomManager::UnSubscribe(const std::list<ZVTrackInternal*>& tracks) {
  RTC_LOG(LS_INFO) << kClass << "UnSubscribe track size: " << tracks.size();
  if (tracks.empty()) {
    RTC_LOG(LS_INFO) << kClass << "UnSubscribe track info list is empty!";
    return;
  }
  std::list<std::string> track_ids;
  for (ZVTrackInternal* track : tracks) {
    if (!track)
      continue;
    ZVTrackInfo* info = track->GetTrackInfo();
    RTC_LOG(LS_INFO) << kClass << "UnSubscribe track id:" << info->track_id;
    info->state = kStateUnsubscribed;
    info->result_reported = false;
    {
      // The connected flag is shared with other threads, so it has the record's own mutex. That
      // lock ends with this block, before mutex_ is taken, and the two are never nested here.
      std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
      info->connected = false;
    }
    track_ids.push_back(info->track_id);
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  EnsureSignalManagers(false);
  subscribe_manager_->UpdateRtpCaps(rtp_caps_);
  subscribe_manager_->UnSubscribe(track_ids, 0);
}

// Does not make a manager: without one there is no subscription to change, and the call is
// dropped.
void RoomManager::SetSubscribeProfile(ZVTrackInfo* track, int profile) {
  if (!track)
    return;
  std::shared_ptr<SignalSubscribeManager> manager;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    manager = subscribe_manager_;
  }
  if (manager)
    manager->SetProfile(track->track_id, VideoProfile(profile));
}

void RoomManager::SendMuteSignal(const std::string& track_id, bool muted) {
  if (!signal_session_ || !signal_session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass << "SendMuteSignal  Network not connected!";
    return;
  }
  if (client_role_ == kAudienceRole) {
    RTC_LOG(LS_WARNING) << kClass
                        << "SendMuteSignal Can't mute when client role is "
                           "audience";
    return;
  }
  // A track the server has not confirmed has no id to name; its kit track
  // already carries the mute into what it publishes.
  if (track_id.empty()) {
    RTC_LOG(LS_INFO) << kClass
                     << "SendMuteSignal track is not published, nothing sent";
    return;
  }
  // Taken before the request goes out, so that the report in the answer's callback can cover the
  // whole round trip.
  const int64_t start = rtc::TimeMillis();
  // The closure's share keeps the record alive until the answer, even if the track is unpublished
  // meanwhile. Without a record the mute is still sent, only not reported.
  RecordPtr record = GetLocalTrackRecordByTrackId(track_id);
  signal_session_->MuteTracks(
      {track_id}, muted,
      [record, start](ISignalInterface::SignalEvent, const std::string&) {
        if (record)
          QosManager::GetInstance().ReportMuteTracks(start, 0,
                                                     *record->GetTrackInfo());
      });
}

// Puts the content on the sender whose id equals the local id. Without a connection or a matching
// sender nothing happens. A sender with three encodings gets the same content, uuid and count on
// all three.
void RoomManager::SendSEI(const std::string& local_id,
                          const std::string& content,
                          const std::string& uuid,
                          int repeat_count) {
  if (!publish_connection_)
    return;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      publish_connection_->GetPeerConnection();
  if (!connection)
    return;
  for (const auto& sender : connection->GetSenders()) {
    if (!sender || sender->id() != local_id)
      continue;
    // WebRTC accepts only parameters that came from a preceding GetParameters on the same sender,
    // so they are read, changed and written back rather than built anew.
    webrtc::RtpParameters parameters = sender->GetParameters();
    for (webrtc::RtpEncodingParameters& encoding : parameters.encodings) {
      encoding.sei_content = content;
      encoding.sei_uuid = uuid;
      encoding.sei_times = repeat_count;
    }
    const webrtc::RTCError error = sender->SetParameters(parameters);
    if (!error.ok()) {
      RTC_LOG(LS_WARNING) << kClass << "SendSEI refused by the sender: "
                          << error.message();
    }
    return;
  }
}

// Nothing is queued: a message sent while the session is not authenticated is dropped with a
// warning.
void RoomManager::SendCustomMessage(const std::list<std::string>& users,
                                    const std::string& message_id,
                                    const std::string& message) {
  RTC_LOG(LS_INFO) << kClass << "SendCustomMessage";
  if (!signal_session_ || !signal_session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "SendCustomMessage  Network not connected!";
    return;
  }
  signal_session_->SendCustomMessage(users, "normal", message_id, message);
}

}  // namespace zelvo
