#ifndef SRC_ROOM_ZV_REMOTE_AUDIO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_REMOTE_AUDIO_TRACK_INTERNAL_H_

#include "src/room/zv_remote_track_internal.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

// The internal of a remote audio track: its PCM listener, playout volume
// and level. The public object records the telemetry.
class ZVRemoteAudioTrackInternal : public ZVRemoteTrackInternal {
 public:
  explicit ZVRemoteAudioTrackInternal(RoomManager* room_manager);
  // Clears the sink's frame listener.
  ~ZVRemoteAudioTrackInternal() override;

  // Into the sink when there is one, and into the record for a sink made
  // later.
  virtual void SetAudioFrameListener(ZVAudioFrameListener* listener);
  // The playout gain of this track, through the kit track's source.
  virtual void SetVolume(double volume);
  // The sink's level of the last received block; 0 without sink.
  virtual float GetVolumeLevel();

  void ClearApplicationHooks() override;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_AUDIO_TRACK_INTERNAL_H_
