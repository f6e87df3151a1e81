#ifndef SRC_ROOM_ZV_REMOTE_AUDIO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_REMOTE_AUDIO_TRACK_IMPL_H_

#include <atomic>
#include <memory>

#include "src/room/zv_remote_audio_track_internal.h"
#include "src/room/zv_remote_track_impl.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

// The public remote audio track, made and freed by the room manager's store
// together with its internal. The volume setter and the polled level getter
// record their telemetry on the first call only.
class ZVRemoteAudioTrackImpl
    : public ZVRemoteTrackImpl<ZVRemoteAudioTrack, ZVRemoteAudioTrackInternal> {
 public:
  explicit ZVRemoteAudioTrackImpl(
      std::shared_ptr<ZVRemoteAudioTrackInternal> internal);
  // The internal may outlive this object with a sink: it calls the
  // application's listener no more.
  ~ZVRemoteAudioTrackImpl() override;

  void SetAudioFrameListener(ZVAudioFrameListener* listener) override;
  void SetVolume(double volume) override;
  float GetVolumeLevel() override;

 private:
  std::atomic<bool> volume_reported_{false};
  std::atomic<bool> level_reported_{false};
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_AUDIO_TRACK_IMPL_H_
