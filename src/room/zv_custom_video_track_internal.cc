/*
 * Passes each pushed frame on to the capturer in the track's record, with no queue or check of its
 * own.
 */
#include "src/room/zv_custom_video_track_internal.h"

#include "src/common/video_capture_interface.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {

ZVCustomVideoTrackInternal::ZVCustomVideoTrackInternal(
    RoomManager* room_manager)
    : ZVLocalVideoTrackInternal(room_manager) {}

ZVCustomVideoTrackInternal::~ZVCustomVideoTrackInternal() = default;

int ZVCustomVideoTrackInternal::PushVideoFrame(const uint8_t* data,
                                               uint32_t size,
                                               uint32_t width,
                                               uint32_t height,
                                               uint64_t timestamp_us,
                                               int type,
                                               int rotation,
                                               bool mirror) {
  // Borrowed from the record, which keeps its reference; the pointer serves this one call only.
  VideoCaptureInterface* capturer = GetTrackInfo()->capturer.get();
  if (!capturer)
    return kZVErrorNotConnected;
  // Size and type are left to the capturer, whose result returns unchanged.
  return capturer->PushVideoFrame(data, size, width, height, timestamp_us, type,
                                  rotation, mirror);
}

}  // namespace zelvo
