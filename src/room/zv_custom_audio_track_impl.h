#ifndef SRC_ROOM_ZV_CUSTOM_AUDIO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_CUSTOM_AUDIO_TRACK_IMPL_H_

#include <cstdint>
#include <string>

#include "src/room/call_window.h"
#include "src/room/zv_custom_audio_track_internal.h"
#include "src/room/zv_local_audio_track_impl.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;

// The public custom audio track: the application pushes the PCM. Pushes are
// counted per 60-second window for telemetry, from any thread.
class ZVCustomAudioTrackImpl
    : public ZVLocalAudioTrackImpl<ZVCustomAudioTrack,
                                   ZVCustomAudioTrackInternal> {
 public:
  // The track over a kit audio track fed by pushed PCM (the audio data
  // process is switched away from the microphone), or null when `room`
  // lacks a peer-connection factory.
  static ZVCustomAudioTrackImpl* Create(RoomManager* room,
                                        const std::string& local_id,
                                        const ZVCustomAudioTrackConfig& config);

  ZVCustomAudioTrackImpl() = default;
  // Reports the pushes of the open window.
  ~ZVCustomAudioTrackImpl() override;

  // 0 taken; 21002 once the track has lost its internal, without audio data
  // process or before it knows the capture format; 10053 for PCM it cannot
  // take (no data, not 16-bit, more than two channels).
  int PushAudioFrame(const uint8_t* data,
                     uint32_t size,
                     uint32_t bits_per_sample,
                     uint32_t sample_rate,
                     uint32_t channels) override;

 private:
  void WillDetach() override;
  void FlushPushWindow();

  CallWindow push_window_;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_CUSTOM_AUDIO_TRACK_IMPL_H_
