#ifndef SRC_ROOM_ZV_REMOTE_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_REMOTE_TRACK_INTERNAL_H_

#include "src/common/zv_track_internal.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

// The internal of every remote track, made by the room manager for each
// track the server announces. The application's calls come on its thread;
// the subscribing connection attaches the track's sink on the kit's
// signalling thread and copies the listeners and renderer that these
// operations left in the record into it.
class ZVRemoteTrackInternal : public ZVTrackInternal {
 public:
  explicit ZVRemoteTrackInternal(RoomManager* room_manager);
  ~ZVRemoteTrackInternal() override;

  // Called on the room's engine queue when the track's mute state or its
  // received video profile changes.
  virtual void SetTrackInfoChangedListener(
      ZVTrackInfoChangedListener* listener);
  // Whether the server delivers the track to this client.
  virtual bool IsSubscribed();

  // Stops every call into the application's listeners and renderer, also
  // from a sink that outlives the public track. Runs when the public track
  // goes.
  virtual void ClearApplicationHooks();
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_TRACK_INTERNAL_H_
