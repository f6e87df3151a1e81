#ifndef SRC_ROOM_ZV_SCREEN_VIDEO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_SCREEN_VIDEO_TRACK_INTERNAL_H_

#include "src/room/zv_local_video_track_internal.h"

namespace zelvo {

// The internal of a screen or window track.
class ZVScreenVideoTrackInternal : public ZVLocalVideoTrackInternal {
 public:
  explicit ZVScreenVideoTrackInternal(RoomManager* room_manager);
  ~ZVScreenVideoTrackInternal() override;

  // The capturer's answer; false without one.
  virtual bool IsScreenCaptureSupported();
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_SCREEN_VIDEO_TRACK_INTERNAL_H_
