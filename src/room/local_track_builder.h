#ifndef SRC_ROOM_LOCAL_TRACK_BUILDER_H_
#define SRC_ROOM_LOCAL_TRACK_BUILDER_H_

#include <memory>
#include <string>

#include "src/common/zv_track_info.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

class RoomManager;

// The kit objects and the capturer of a new local track, made from the room
// manager's factories into the track's record (whose local id is set). Each
// returns false when the room manager, one of its factories or one of the
// objects is missing; what was made then goes with the record.

// A video source (a screencast one for screen and window tracks), the kit
// video track labelled with the local id over it, and the capturer of
// `capture_type` (MediaFactoryInterface::CaptureSourceType) feeding the
// source at the record's encoder size and rate. The capturer is not started.
bool BuildLocalVideo(RoomManager* room,
                     bool screencast,
                     int capture_type,
                     ZVTrackInfo* info);
// A kit audio source with default options and the audio track labelled with
// the local id over it.
bool BuildLocalAudio(RoomManager* room, ZVTrackInfo* info);

// The identity and configuration fields every local track's record starts
// with.
void FillLocalRecord(const std::string& local_id,
                     const char* kind,
                     int source_type,
                     bool master,
                     const std::string& tag,
                     ZVTrackInfo* info);
void FillEncoderConfig(const ZVVideoEncoderConfig& config, ZVTrackInfo* info);
void FillAudioQuality(const ZVAudioQuality& quality, ZVTrackInfo* info);

// Makes the public object of `Impl` over a new internal of `Internal` made
// with `room`, builds its record with `build` (a bool(ZVTrackInfo*)) and
// hands the record to the internal. Null, with nothing left behind, when
// `build` fails.
template <class Impl, class Internal, class Build>
Impl* MakeLocalTrack(RoomManager* room, Build build) {
  auto internal = std::make_shared<Internal>(room);
  ZVTrackInfo info;
  if (!build(&info))
    return nullptr;
  internal->SetTrackInfo(info);
  Impl* track = new Impl();
  track->SetInternal(std::move(internal));
  return track;
}

}  // namespace zelvo

#endif  // SRC_ROOM_LOCAL_TRACK_BUILDER_H_
