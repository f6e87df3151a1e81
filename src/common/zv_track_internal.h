#ifndef SRC_COMMON_ZV_TRACK_INTERNAL_H_
#define SRC_COMMON_ZV_TRACK_INTERNAL_H_

#include <memory>
#include <mutex>

#include "src/common/zv_track_info.h"

namespace zelvo {

class RoomManager;

// The internal object behind every public track: it holds the track's record
// and the room manager that made it. The store of users and tracks keeps
// these as track records; the rest of the library reaches a track's state
// through GetTrackInfo. Internals are shared: the public track object and,
// once published, the store each hold a share.
class ZVTrackInternal : public std::enable_shared_from_this<ZVTrackInternal> {
 public:
  explicit ZVTrackInternal(RoomManager* room_manager = nullptr);
  ZVTrackInternal(const ZVTrackInternal&) = delete;
  ZVTrackInternal& operator=(const ZVTrackInternal&) = delete;
  virtual ~ZVTrackInternal();

  // Never null; callers may write through it.
  ZVTrackInfo* GetTrackInfo() { return &track_info_; }
  const ZVTrackInfo* GetTrackInfo() const { return &track_info_; }
  // Copies every field of `info` (one new reference per handle).
  void SetTrackInfo(const ZVTrackInfo& info);

  RoomManager* room_manager() const { return room_manager_; }

  // Guards the record fields that the kit's threads write while others
  // read them: the statistics blocks, the SSRC list, and a remote track's
  // kit track handles and sinks. Never held across a kit call.
  std::mutex& shared_fields_mutex() const { return shared_fields_mutex_; }
  // Held from a change of a local track's mute flag (or the publish answer
  // that names a muted track) until the mute frame it calls for has gone
  // to the session, so the server hears the frames in the order of the
  // changes. Taken before shared_fields_mutex, never while a lock of the
  // room or the session is held.
  std::mutex& mute_signal_mutex() const { return mute_signal_mutex_; }

 private:
  RoomManager* const room_manager_;
  mutable std::mutex shared_fields_mutex_;
  mutable std::mutex mute_signal_mutex_;
  ZVTrackInfo track_info_;
};

}  // namespace zelvo

#endif  // SRC_COMMON_ZV_TRACK_INTERNAL_H_
