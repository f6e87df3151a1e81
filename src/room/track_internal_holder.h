#ifndef SRC_ROOM_TRACK_INTERNAL_HOLDER_H_
#define SRC_ROOM_TRACK_INTERNAL_HOLDER_H_

#include <memory>

#include "src/common/zv_track_internal.h"

namespace zelvo {

class ZVTrack;

// What the library asks of every public track object it made: the internal
// object behind it, and a way to cut the two apart when the engine that the
// internal belongs to goes away. Once cut, the public object answers every
// call with its neutral value ("", false, -1, 21002) and reaches nothing of
// the old engine.
class TrackInternalHolder {
 public:
  // Null once detached.
  virtual std::shared_ptr<ZVTrackInternal> shared_internal() const = 0;
  // Drops the public object's share of its internal (a camera or screen
  // track stops its capturer first). Runs on the application's thread.
  virtual void DetachInternal() = 0;

 protected:
  virtual ~TrackInternalHolder() = default;
};

// The holder behind `track`, or null for null or an object the library did
// not make.
TrackInternalHolder* TrackInternalHolderOf(ZVTrack* track);
// The internal behind `track`, or null (no track, not ours, or detached).
std::shared_ptr<ZVTrackInternal> TrackInternalOf(ZVTrack* track);

}  // namespace zelvo

#endif  // SRC_ROOM_TRACK_INTERNAL_HOLDER_H_
