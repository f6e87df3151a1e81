#include "src/room/zv_screen_video_track_internal.h"

#include "src/common/video_capture_interface.h"

namespace zelvo {

ZVScreenVideoTrackInternal::ZVScreenVideoTrackInternal(
    RoomManager* room_manager)
    : ZVLocalVideoTrackInternal(room_manager) {}

ZVScreenVideoTrackInternal::~ZVScreenVideoTrackInternal() = default;

bool ZVScreenVideoTrackInternal::IsScreenCaptureSupported() {
  VideoCaptureInterface* capturer = GetTrackInfo()->capturer.get();
  return capturer && capturer->IsScreenCaptureSupported();
}

}  // namespace zelvo
