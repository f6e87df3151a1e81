#ifndef SRC_ROOM_ZV_CUSTOM_VIDEO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_CUSTOM_VIDEO_TRACK_IMPL_H_

#include <cstdint>
#include <string>

#include "src/room/call_window.h"
#include "src/room/zv_custom_video_track_internal.h"
#include "src/room/zv_local_video_track_impl.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;

// The public custom video track: the application pushes the frames. Pushes
// are counted per 60-second window for telemetry, from any thread; the
// capturer stops when the record lets go of it, not with this object.
class ZVCustomVideoTrackImpl
    : public ZVLocalVideoTrackImpl<ZVCustomVideoTrack,
                                   ZVCustomVideoTrackInternal> {
 public:
  // The track over a started capturer of pushed frames, or null when
  // `room` lacks a media or peer-connection factory.
  static ZVCustomVideoTrackImpl* Create(RoomManager* room,
                                        const std::string& local_id,
                                        const ZVCustomVideoTrackConfig& config);

  ZVCustomVideoTrackImpl() = default;
  // Reports the pushes of the open window.
  ~ZVCustomVideoTrackImpl() override;

  // 0 queued, 10053 a frame of an unknown type or a size that does not
  // match, 21002 once the track has lost its internal.
  int PushVideoFrame(const uint8_t* data,
                     uint32_t size,
                     uint32_t width,
                     uint32_t height,
                     uint64_t timestamp_us,
                     int video_type,
                     int rotation,
                     bool mirror) override;

 private:
  void WillDetach() override;
  void FlushPushWindow();

  CallWindow push_window_;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_CUSTOM_VIDEO_TRACK_IMPL_H_
