#ifndef SRC_ROOM_ZV_LOCAL_TRACK_IMPL_H_
#define SRC_ROOM_ZV_LOCAL_TRACK_IMPL_H_

#include <memory>

#include "src/room/zv_track_impl.h"

namespace zelvo {

// Muting, shared by every local track kind; the internal does the work and
// records the telemetry.
template <class Interface, class Internal>
class ZVLocalTrackImpl : public ZVTrackImpl<Interface, Internal> {
 public:
  void SetMuted(bool muted) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->SetMuted(muted);
  }

 protected:
  ZVLocalTrackImpl() = default;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_LOCAL_TRACK_IMPL_H_
