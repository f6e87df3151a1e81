/*
 * Stores the users, the remote audio and video tracks, the local and remote track records and a
 * network type, all guarded by one recursive mutex. Lookups return copies taken under that mutex,
 * so callers can work on them without holding it. Removal moves entries out of the maps under the
 * lock and lets them go only after it is released. Each Clear method for tracks or records does
 * the same with a whole map through ReleaseInOrder.
 */
#include "src/common/user_track_record_callback.h"

#include <utility>
#include <vector>

#include "rtc_base/logging.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::IUserTrackRecordCallback::";

// Releases `entries` in key order. Callers release outside the store's
// mutex: destroying a track may detach sinks from kit tracks, which must not
// happen while a kit thread could be waiting for the store.
template <typename Map>
void ReleaseInOrder(Map entries) {
  // Erasing from the front fixes the order of destruction, which a container's own destructor does
  // not promise.
  for (auto it = entries.begin(); it != entries.end();)
    it = entries.erase(it);
}

}  // namespace

IUserTrackRecordCallback::IUserTrackRecordCallback() = default;

IUserTrackRecordCallback::~IUserTrackRecordCallback() = default;

// Replaces the entry with the same user_id. `add` matters only for an unknown user when the list
// already has entries: true appends the user, false leaves the list unchanged.
void IUserTrackRecordCallback::UpdateUserInfo(const ZVRemoteUserInfo& user,
                                              bool add) {
  RTC_LOG(LS_INFO) << kClass << "UpdateUserInfo";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Every call puts the network type back to -1, even one that leaves the list unchanged.
  network_type_ = -1;
  // The first user is stored whatever `add` says.
  if (users_.empty()) {
    users_.push_back(user);
    return;
  }
  for (auto it = users_.begin(); it != users_.end(); ++it) {
    if (it->user_id == user.user_id) {
      // The updated user moves to the end of the list: updating A in A, B gives B, A. The erase
      // invalidates `it`, so the loop must not continue after it.
      users_.erase(it);
      users_.push_back(user);
      RTC_LOG(LS_INFO) << kClass
                       << "UpdateUserInfo current user size:" << users_.size();
      return;
    }
  }
  if (add)
    users_.push_back(user);
  RTC_LOG(LS_INFO) << kClass
                   << "UpdateUserInfo current user size:" << users_.size();
}

std::list<ZVRemoteUserInfo> IUserTrackRecordCallback::GetUserInfoList() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return users_;
}

// An empty id and an unknown user give the same default-constructed record.
ZVRemoteUserInfo IUserTrackRecordCallback::GetUserInfo(
    const std::string& user_id) {
  RTC_LOG(LS_INFO) << kClass << "GetUserInfo";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (user_id.empty())
    return ZVRemoteUserInfo();
  for (const ZVRemoteUserInfo& user : users_) {
    if (user.user_id == user_id)
      return user;
  }
  return ZVRemoteUserInfo();
}

void IUserTrackRecordCallback::RemoveUserInfo(const std::string& user_id) {
  RTC_LOG(LS_INFO) << kClass << "RemoveUserInfo";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (user_id.empty() || users_.empty())
    return;
  for (auto it = users_.begin(); it != users_.end(); ++it) {
    if (it->user_id == user_id) {
      users_.erase(it);
      // `it` is invalid after the erase, so the loop stops at the first match.
      break;
    }
  }
  RTC_LOG(LS_INFO) << kClass
                   << "RemoveUserInfo current user size:" << users_.size();
}

void IUserTrackRecordCallback::ClearUserInfoList() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  users_.clear();
  RTC_LOG(LS_INFO) << kClass
                   << "ClearUserInfoList current user size:" << users_.size();
}

void IUserTrackRecordCallback::AddRemoteVideoTrack(const std::string& track_id,
                                                   VideoTrackPtr track) {
  // A null track is ignored rather than stored, so it cannot displace an existing entry; removal
  // has its own method.
  if (!track)
    return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The replaced object (if any) is released when `track` goes out of scope,
  // after the lock.
  remote_video_tracks_[track_id].swap(track);
}

void IUserTrackRecordCallback::RemoveRemoteVideoTrack(
    const std::string& track_id) {
  // Declared outside the inner block so that it outlives the lock: the track is released at the
  // end of the method, with the mutex already free.
  VideoTrackPtr removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = remote_video_tracks_.find(track_id);
    if (it == remote_video_tracks_.end())
      return;
    removed = std::move(it->second);
    remote_video_tracks_.erase(it);
  }
}

IUserTrackRecordCallback::VideoTrackPtr
IUserTrackRecordCallback::GetRemoteVideoTrack(const std::string& track_id) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = remote_video_tracks_.find(track_id);
  // The pointer is copied before the lock is released; null means that no track has this id.
  return it == remote_video_tracks_.end() ? nullptr : it->second;
}

void IUserTrackRecordCallback::AddRemoteAudioTrack(const std::string& track_id,
                                                   AudioTrackPtr track) {
  if (!track)
    return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // An existing entry swaps into `record`'s counterpart here, the parameter `track`, which is
  // destroyed after the lock guard.
  remote_audio_tracks_[track_id].swap(track);
}

void IUserTrackRecordCallback::RemoveRemoteAudioTrack(
    const std::string& track_id) {
  AudioTrackPtr removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = remote_audio_tracks_.find(track_id);
    if (it == remote_audio_tracks_.end())
      return;
    removed = std::move(it->second);
    remote_audio_tracks_.erase(it);
  }
}

IUserTrackRecordCallback::AudioTrackPtr
IUserTrackRecordCallback::GetRemoteAudioTrack(const std::string& track_id) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = remote_audio_tracks_.find(track_id);
  return it == remote_audio_tracks_.end() ? nullptr : it->second;
}

IUserTrackRecordCallback::VideoTrackMap
IUserTrackRecordCallback::GetRemoteVideoTracks() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The map is copied, so callers may iterate while other threads add or remove tracks; such
  // changes do not appear in the copy.
  return remote_video_tracks_;
}

IUserTrackRecordCallback::AudioTrackMap
IUserTrackRecordCallback::GetRemoteAudioTracks() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return remote_audio_tracks_;
}

void IUserTrackRecordCallback::ClearRemoteVideoTracks() {
  VideoTrackMap removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The swap empties the store in one step, so other threads already see no tracks while the old
    // ones are being released.
    removed.swap(remote_video_tracks_);
  }
  ReleaseInOrder(std::move(removed));
}

void IUserTrackRecordCallback::ClearRemoteAudioTracks() {
  AudioTrackMap removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    removed.swap(remote_audio_tracks_);
  }
  ReleaseInOrder(std::move(removed));
}

// Any kind other than kLocalRecords selects the remote records. The result refers to the member
// map itself and no lock is taken here, so callers must hold mutex_ for as long as they use it.
IUserTrackRecordCallback::RecordMap& IUserTrackRecordCallback::RecordsOf(
    int kind) {
  return kind == kLocalRecords ? local_records_ : remote_records_;
}

void IUserTrackRecordCallback::AddTrackRecord(int kind,
                                              const std::string& id,
                                              RecordPtr record) {
  if (!record)
    return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Adding under an id already in use replaces the record; the old one ends up in the parameter
  // and is released after the lock.
  RecordsOf(kind)[id].swap(record);
}

void IUserTrackRecordCallback::RemoveTrackRecord(int kind,
                                                 const std::string& id) {
  RecordPtr removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RecordMap& records = RecordsOf(kind);
    auto it = records.find(id);
    if (it == records.end())
      return;
    removed = std::move(it->second);
    records.erase(it);
  }
}

IUserTrackRecordCallback::RecordMap IUserTrackRecordCallback::GetTrackRecords(
    int kind) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The return type is a value, so the map behind the reference is copied while the lock is held.
  return RecordsOf(kind);
}

IUserTrackRecordCallback::RecordPtr IUserTrackRecordCallback::GetTrackRecord(
    int kind,
    const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RecordMap& records = RecordsOf(kind);
  auto it = records.find(id);
  return it == records.end() ? nullptr : it->second;
}

bool IUserTrackRecordCallback::IsTrackRecordsEmpty(int kind) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return RecordsOf(kind).empty();
}

// Scans the local records, because the map is keyed by the id passed to AddTrackRecord and not by
// the track_id inside the record. The first match in map order wins; no match gives null.
IUserTrackRecordCallback::RecordPtr
IUserTrackRecordCallback::GetLocalTrackRecordByTrackId(
    const std::string& track_id) {
  // Locks nest here as store mutex first, then a record's fields mutex. Code that takes the
  // store's mutex while holding a record's fields mutex could deadlock with this scan.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const auto& entry : local_records_) {
    if (!entry.second)
      continue;
    // The publish answer writes the id on another thread.
    std::lock_guard<std::mutex> fields(entry.second->shared_fields_mutex());
    if (entry.second->GetTrackInfo()->track_id == track_id)
      return entry.second;
  }
  return nullptr;
}

void IUserTrackRecordCallback::ClearLocalTrackRecords() {
  RecordMap removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    removed.swap(local_records_);
  }
  // Runs outside the block above, so destroying the records does not hold up threads waiting for
  // the store.
  ReleaseInOrder(std::move(removed));
}

void IUserTrackRecordCallback::ClearRemoteTrackRecords() {
  RecordMap removed;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    removed.swap(remote_records_);
  }
  ReleaseInOrder(std::move(removed));
}

int32_t IUserTrackRecordCallback::network_type() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return network_type_;
}

// The value lasts until the next call here or to UpdateUserInfo, which resets it.
void IUserTrackRecordCallback::set_network_type(int32_t type) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  network_type_ = type;
}

}  // namespace zelvo
