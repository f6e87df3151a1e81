#ifndef SRC_ROOM_ZV_CUSTOM_VIDEO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_CUSTOM_VIDEO_TRACK_INTERNAL_H_

#include <cstdint>

#include "src/room/zv_local_video_track_internal.h"

namespace zelvo {

// The internal of a custom video track, whose capturer takes the frames
// that the application pushes.
class ZVCustomVideoTrackInternal : public ZVLocalVideoTrackInternal {
 public:
  explicit ZVCustomVideoTrackInternal(RoomManager* room_manager);
  ~ZVCustomVideoTrackInternal() override;

  // The capturer's result: 0 queued, 10053 refused; 21002 without capturer.
  // May run on any thread.
  virtual int PushVideoFrame(const uint8_t* data,
                             uint32_t size,
                             uint32_t width,
                             uint32_t height,
                             uint64_t timestamp_us,
                             int type,
                             int rotation,
                             bool mirror);
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_CUSTOM_VIDEO_TRACK_INTERNAL_H_
