#ifndef SRC_ROOM_ZV_CUSTOM_AUDIO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_CUSTOM_AUDIO_TRACK_INTERNAL_H_

#include <cstdint>

#include "src/room/zv_local_audio_track_internal.h"

namespace zelvo {

// The internal of a custom audio track: the audio data process sends the
// PCM that the application pushes in place of the microphone's.
class ZVCustomAudioTrackInternal : public ZVLocalAudioTrackInternal {
 public:
  explicit ZVCustomAudioTrackInternal(RoomManager* room_manager);
  ~ZVCustomAudioTrackInternal() override;

  // 0 when taken; 21002 without audio data process or before it knows the
  // capture format; 10053 for PCM it cannot take. May run on any thread.
  virtual int PushAudioFrame(const uint8_t* data,
                             uint32_t size,
                             uint32_t bits_per_sample,
                             uint32_t sample_rate,
                             uint32_t channels);
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_CUSTOM_AUDIO_TRACK_INTERNAL_H_
