#ifndef SRC_ROOM_ZV_LOCAL_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_LOCAL_TRACK_INTERNAL_H_

#include "src/common/zv_track_internal.h"

namespace zelvo {

// The internal of every local track: what muting does, common to all kinds.
// Called on the application's thread.
class ZVLocalTrackInternal : public ZVTrackInternal {
 public:
  explicit ZVLocalTrackInternal(RoomManager* room_manager);
  ~ZVLocalTrackInternal() override;

  // Enables or disables the kit track of the record's kind, sets the muted
  // flag and tells the room. The capturer keeps running: the preview and
  // the frame listeners go on receiving frames.
  virtual void SetMuted(bool muted);
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_LOCAL_TRACK_INTERNAL_H_
