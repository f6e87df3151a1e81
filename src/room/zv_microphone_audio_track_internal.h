#ifndef SRC_ROOM_ZV_MICROPHONE_AUDIO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_MICROPHONE_AUDIO_TRACK_INTERNAL_H_

#include "src/room/zv_local_audio_track_internal.h"

namespace zelvo {

// The internal of a microphone track: the audio data process captures from
// the recording device; nothing beyond the local audio operations.
class ZVMicrophoneAudioTrackInternal : public ZVLocalAudioTrackInternal {
 public:
  explicit ZVMicrophoneAudioTrackInternal(RoomManager* room_manager)
      : ZVLocalAudioTrackInternal(room_manager) {}
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_MICROPHONE_AUDIO_TRACK_INTERNAL_H_
