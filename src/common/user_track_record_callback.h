#ifndef SRC_COMMON_USER_TRACK_RECORD_CALLBACK_H_
#define SRC_COMMON_USER_TRACK_RECORD_CALLBACK_H_

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/common/zv_remote_user_info.h"
#include "src/common/zv_track_internal.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

// Track record kinds: kLocalRecords selects the local track records (keyed by
// local id); every other value the remote ones (keyed by server track id).
constexpr int kLocalRecords = 1;
constexpr int kRemoteRecords = 2;

// The room's shared bookkeeping: remote users, the application-facing remote
// track objects, the track records of local and remote tracks, and the
// network type. Reached from the application thread, the signalling session,
// "ZVSignalEngine", "signal-publish", "signal-subscribe" and the kit's
// signalling thread; one recursive mutex guards everything, and every getter
// hands out copies or shared ownership, so an object another thread removes
// stays alive for whoever still uses it. Never wait for a kit thread while
// holding the store: the kit's signalling thread takes it too.
class IUserTrackRecordCallback {
 public:
  using VideoTrackPtr = std::shared_ptr<ZVRemoteVideoTrack>;
  using AudioTrackPtr = std::shared_ptr<ZVRemoteAudioTrack>;
  using RecordPtr = std::shared_ptr<ZVTrackInternal>;
  using VideoTrackMap = std::map<std::string, VideoTrackPtr>;
  using AudioTrackMap = std::map<std::string, AudioTrackPtr>;
  using RecordMap = std::map<std::string, RecordPtr>;

  IUserTrackRecordCallback();
  IUserTrackRecordCallback(const IUserTrackRecordCallback&) = delete;
  IUserTrackRecordCallback& operator=(const IUserTrackRecordCallback&) = delete;
  virtual ~IUserTrackRecordCallback();

  // Users, in the order of their last update; ids are unique.
  virtual void UpdateUserInfo(const ZVRemoteUserInfo& user, bool add);
  virtual std::list<ZVRemoteUserInfo> GetUserInfoList();
  // The empty user for an empty or unknown id.
  virtual ZVRemoteUserInfo GetUserInfo(const std::string& user_id);
  virtual void RemoveUserInfo(const std::string& user_id);
  virtual void ClearUserInfoList();

  // Remote track objects by track id. Adding null does nothing; adding under
  // a present id replaces (and releases) the object stored before.
  virtual void AddRemoteVideoTrack(const std::string& track_id,
                                   VideoTrackPtr track);
  virtual void RemoveRemoteVideoTrack(const std::string& track_id);
  virtual VideoTrackPtr GetRemoteVideoTrack(const std::string& track_id);
  virtual void AddRemoteAudioTrack(const std::string& track_id,
                                   AudioTrackPtr track);
  virtual void RemoveRemoteAudioTrack(const std::string& track_id);
  virtual AudioTrackPtr GetRemoteAudioTrack(const std::string& track_id);
  virtual VideoTrackMap GetRemoteVideoTracks();
  virtual AudioTrackMap GetRemoteAudioTracks();
  virtual void ClearRemoteVideoTracks();
  virtual void ClearRemoteAudioTracks();

  // Track records of one kind, by id.
  virtual void AddTrackRecord(int kind,
                              const std::string& id,
                              RecordPtr record);
  virtual void RemoveTrackRecord(int kind, const std::string& id);
  virtual RecordMap GetTrackRecords(int kind);
  virtual RecordPtr GetTrackRecord(int kind, const std::string& id);
  virtual bool IsTrackRecordsEmpty(int kind);
  // The local record whose server track id (not its local id) is `track_id`.
  virtual RecordPtr GetLocalTrackRecordByTrackId(const std::string& track_id);
  virtual void ClearLocalTrackRecords();
  virtual void ClearRemoteTrackRecords();

  // The platform's network type as last reported; -1 unknown.
  int32_t network_type();
  void set_network_type(int32_t type);

 private:
  RecordMap& RecordsOf(int kind);

  std::recursive_mutex mutex_;
  std::list<ZVRemoteUserInfo> users_;
  int32_t network_type_ = -1;
  VideoTrackMap remote_video_tracks_;
  AudioTrackMap remote_audio_tracks_;
  RecordMap local_records_;
  RecordMap remote_records_;
};

}  // namespace zelvo

#endif  // SRC_COMMON_USER_TRACK_RECORD_CALLBACK_H_
