#ifndef SRC_ROOM_ZV_REMOTE_TRACK_IMPL_H_
#define SRC_ROOM_ZV_REMOTE_TRACK_IMPL_H_

#include <memory>

#include "src/room/zv_track_impl.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

// The operations shared by remote video and audio tracks, each forwarded to
// the internal of the same name, which records the telemetry.
template <class Interface, class Internal>
class ZVRemoteTrackImpl : public ZVTrackImpl<Interface, Internal> {
 public:
  void SetTrackInfoChangedListener(
      ZVTrackInfoChangedListener* listener) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->SetTrackInfoChangedListener(listener);
  }
  bool IsSubscribed() override {
    std::shared_ptr<Internal> track = this->internal();
    return track && track->IsSubscribed();
  }

 protected:
  ZVRemoteTrackImpl() = default;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_TRACK_IMPL_H_
