// The room manager's reconciliation of remote tracks: objects for announced
// tracks, and their removal, reported through the engine queue.
#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "rtc_base/logging.h"
#include "src/room/room_manager.h"
#include "src/room/zv_remote_audio_track_impl.h"
#include "src/room/zv_remote_video_track_impl.h"
#include "src/signal/signal_subscribe_manager.h"

namespace zelvo {

// Remote tracks.

void RoomManager::HandleRemoveTracks(const std::list<ZVTrackInfo*>& tracks) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleRemoveTracks";
  // Ids are collected per kind and compared only with the store of that kind, so an announced
  // audio track does not keep a video track with the same id. Null entries, own tracks and other
  // kinds count as not announced.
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
  // The list is read as the complete state of the room. With v1 and v2 stored and only v2
  // announced, v1 goes into removed.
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
  // The flag must be true here: without it, tracks of users missing from the user list would be
  // skipped and stay in the store.
  RemoveRemoteTracks(removed, true);
}

void RoomManager::HandleAddTracks(const std::list<ZVTrackInfo*>& tracks) {
  RTC_LOG(LS_INFO) << "zelvo::RoomManager::HandleAddTracks";
  // Unlike in HandleRemoveTracks, an empty list has no effect here.
  if (tracks.empty())
    return;
  const std::string own_id = user_id();
  std::list<ZVTrackInfo*> added;
  for (ZVTrackInfo* track : tracks) {
    if (!track || track->user_id == own_id)
      continue;
    if (track->kind == "video") {
      // The store decides what is new, so announcing a track that already has its object creates
      // no second one.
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
      // Other kinds have to stop here, because AddRemoteTracks treats whatever is not "video" as
      // audio.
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

// Users form the outer loop so that each gets at most one OnUserPublished with all its new tracks.
// With users u1 and u2 and tracks a (u1), b (u2), c (u1), the groups are u1: a, c and u2: b. A
// track whose user is not listed gets no object; since it is not stored either, a later
// HandleAddTracks can pick it up.
void RoomManager::AddRemoteTracks(const std::list<ZVTrackInfo*>& tracks) {
  const std::string own_id = user_id();
  for (const ZVRemoteUserInfo& user : GetUserInfoList()) {
    std::list<std::shared_ptr<ZVRemoteTrack>> made;
    // Bare pointers for the Subscribe call below; made shares ownership of the public objects and
    // travels on into the posted callback.
    std::list<ZVTrackInternal*> internals;
    for (const ZVTrackInfo* track : tracks) {
      if (!track || track->user_id == own_id || track->user_id != user.user_id)
        continue;
      RecordPtr record;
      if (track->kind == "video") {
        auto internal = std::make_shared<ZVRemoteVideoTrackInternal>(this);
        internal->SetTrackInfo(*track);
        internal->GetTrackInfo()->side = 2;
        auto object = std::make_shared<ZVRemoteVideoTrackImpl>(internal);
        AddRemoteVideoTrack(track->track_id, object);
        made.push_back(object);
        record = internal;
      } else {
        auto internal = std::make_shared<ZVRemoteAudioTrackInternal>(this);
        internal->SetTrackInfo(*track);
        internal->GetTrackInfo()->side = 2;
        auto object = std::make_shared<ZVRemoteAudioTrackImpl>(internal);
        AddRemoteAudioTrack(track->track_id, object);
        made.push_back(object);
        record = internal;
      }
      // The record is filed under the same id as the public object, and RemoveRemoteTracks takes
      // both out together.
      AddTrackRecord(kRemoteRecords, track->track_id, record);
      internals.push_back(record.get());
    }
    if (made.empty())
      continue;
    // Subscribing does not depend on a listener, so it comes before the listener check.
    if (auto_subscribe_)
      Subscribe(internals);
    if (!client_event_listener_)
      continue;
    // The callback holds its own copy of made, which keeps the objects alive while it waits in the
    // queue.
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

// Only the grouping happens during the call. The store changes later, in one posted task per user,
// so until then the getters still return these tracks. If the same track is queued twice, the
// second task finds it gone and skips it.
void RoomManager::RemoveRemoteTracks(const std::list<std::string>& track_ids,
                                     bool departed_users_too) {
  // Group the removed tracks by their users, in user-list order; tracks of
  // users no longer listed follow when asked for.
  std::list<std::string> user_order;
  for (const ZVRemoteUserInfo& user : GetUserInfoList())
    user_order.push_back(user.user_id);
  std::map<std::string, std::list<std::shared_ptr<ZVRemoteTrack>>> by_user;
  for (const std::string& id : track_ids) {
    // An id does not tell its kind, so both stores are asked; an id found in neither adds nothing.
    if (auto video = GetRemoteVideoTrack(id))
      by_user[video->GetUserID()].push_back(
          std::dynamic_pointer_cast<ZVRemoteTrack>(video));
    if (auto audio = GetRemoteAudioTrack(id))
      by_user[audio->GetUserID()].push_back(
          std::dynamic_pointer_cast<ZVRemoteTrack>(audio));
  }
  if (departed_users_too) {
    // With u2, u1 listed and tracks of u1 and u3 to remove, the tasks run over u1, then u3. Users
    // added here follow in the sorted order of the map.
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
      // The listener is read when the task runs, not when it is posted. It is told before the
      // store is changed, so it can still look the tracks up; without a listener the removal below
      // goes ahead all the same.
      if (ZVClientEventListener* listener = client_event_listener_)
        listener->OnUserUnpublished(user, listed);
      // stored keeps each object alive after the store drops it, which the second GetTrackID call
      // in this loop relies on.
      for (const auto& track : stored) {
        if (track->IsVideo())
          RemoveRemoteVideoTrack(track->GetTrackID());
        else
          RemoveRemoteAudioTrack(track->GetTrackID());
        RemoveTrackRecord(kRemoteRecords, track->GetTrackID());
      }
      // The pointer is copied under the lock and used after this block has released it. The copy
      // keeps the manager alive if the member is reset meanwhile.
      std::shared_ptr<SignalSubscribeManager> manager;
      {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        manager = subscribe_manager_;
      }
      if (manager)
        manager->UnSubscribe(track_ids, 0);
    });
  }
}

// Compares objects, not just ids. If t1 was removed and added again while a task waited, the store
// holds a new object under t1; the old one must not match, or the task would remove its successor.
bool RoomManager::IsStored(const std::shared_ptr<ZVRemoteTrack>& track) {
  const std::string& id = track->GetTrackID();
  if (track->IsVideo()) {
    return GetRemoteVideoTrack(id).get() ==
           dynamic_cast<ZVRemoteVideoTrack*>(track.get());
  }
  return GetRemoteAudioTrack(id).get() ==
         dynamic_cast<ZVRemoteAudioTrack*>(track.get());
}

}  // namespace zelvo
