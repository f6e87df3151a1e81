#include "src/common/zv_track_internal.h"

namespace zelvo {

ZVTrackInternal::ZVTrackInternal(RoomManager* room_manager)
    : room_manager_(room_manager) {}

ZVTrackInternal::~ZVTrackInternal() = default;

void ZVTrackInternal::SetTrackInfo(const ZVTrackInfo& info) {
  if (&info != &track_info_)
    track_info_ = info;
}

}  // namespace zelvo
