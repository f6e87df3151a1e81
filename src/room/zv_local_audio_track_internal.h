#ifndef SRC_ROOM_ZV_LOCAL_AUDIO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_LOCAL_AUDIO_TRACK_INTERNAL_H_

#include <atomic>

#include "src/room/zv_local_track_internal.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

// The internal of the microphone and custom audio tracks. There is one
// audio-source track at a time, and what these set is the state of the one
// audio data process of the platform: its captured-audio listener, capture
// volume and level, and desktop-audio mixing. Without an audio data process
// the setters change nothing and the level is 0.
class ZVLocalAudioTrackInternal : public ZVLocalTrackInternal {
 public:
  explicit ZVLocalAudioTrackInternal(RoomManager* room_manager);
  // Clears the process's captured-audio listener when this track set the
  // one it holds.
  ~ZVLocalAudioTrackInternal() override;

  // The listener gets the user and track ids the record holds now.
  virtual void SetAudioFrameListener(ZVAudioFrameListener* listener);
  // Reported on the first call only, like GetVolumeLevel, which is polled.
  virtual void SetVolume(double volume);
  virtual float GetVolumeLevel();
  // Mixes the sound card's playback (desktop audio) into the captured audio
  // at `volume_scale_ratio`, or stops mixing it.
  virtual void MixAudioWithSoundCard(bool enable, float volume_scale_ratio);

 private:
  std::atomic<bool> volume_reported_{false};
  std::atomic<bool> level_reported_{false};
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_LOCAL_AUDIO_TRACK_INTERNAL_H_
