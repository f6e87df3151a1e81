#include "src/room/track_internal_holder.h"

#include "zvrtc/zv_tracks.h"

namespace zelvo {

TrackInternalHolder* TrackInternalHolderOf(ZVTrack* track) {
  return dynamic_cast<TrackInternalHolder*>(track);
}

std::shared_ptr<ZVTrackInternal> TrackInternalOf(ZVTrack* track) {
  TrackInternalHolder* holder = TrackInternalHolderOf(track);
  return holder ? holder->shared_internal() : nullptr;
}

}  // namespace zelvo
