#ifndef SRC_ROOM_ZV_MICROPHONE_AUDIO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_MICROPHONE_AUDIO_TRACK_IMPL_H_

#include <string>

#include "src/room/zv_local_audio_track_impl.h"
#include "src/room/zv_microphone_audio_track_internal.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;

// The public microphone track.
class ZVMicrophoneAudioTrackImpl
    : public ZVLocalAudioTrackImpl<ZVMicrophoneAudioTrack,
                                   ZVMicrophoneAudioTrackInternal> {
 public:
  // The track over a kit audio track fed by the recording device (the
  // audio data process is switched to the microphone), or null when `room`
  // lacks a peer-connection factory.
  static ZVMicrophoneAudioTrackImpl* Create(
      RoomManager* room,
      const std::string& local_id,
      const ZVMicrophoneAudioTrackConfig& config);

  ZVMicrophoneAudioTrackImpl() = default;
  ~ZVMicrophoneAudioTrackImpl() override;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_MICROPHONE_AUDIO_TRACK_IMPL_H_
