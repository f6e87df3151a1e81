/*
 * Creates the microphone track: the record is filled first, the kit audio track is built from it,
 * and the audio data process is switched last.
 */
#include "src/room/zv_microphone_audio_track_impl.h"

#include "src/room/local_track_builder.h"
#include "src/sdk/platform_internal.h"

namespace zelvo {

ZVMicrophoneAudioTrackImpl* ZVMicrophoneAudioTrackImpl::Create(
    RoomManager* room,
    const std::string& local_id,
    const ZVMicrophoneAudioTrackConfig& config) {
  ZVMicrophoneAudioTrackImpl* track =
      MakeLocalTrack<ZVMicrophoneAudioTrackImpl,
                     ZVMicrophoneAudioTrackInternal>(
          room, [&](ZVTrackInfo* info) {
            FillLocalRecord(local_id, "audio", kSourceTypeMicrophone, true,
                            config.tag, info);
            FillAudioQuality(config.audio_quality, info);
            return BuildLocalAudio(room, info);
          });
  // Switched only once the track exists: a failed creation leaves the process on the source it
  // had.
  if (track)
    EnableCustomAudioInternal(false);
  return track;
}

ZVMicrophoneAudioTrackImpl::~ZVMicrophoneAudioTrackImpl() = default;

}  // namespace zelvo
