#ifndef SRC_ROOM_ZV_LOCAL_VIDEO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_LOCAL_VIDEO_TRACK_IMPL_H_

#include <memory>
#include <string>

#include "src/room/zv_local_track_impl.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// The operations shared by the camera, screen and custom video tracks, each
// forwarded to the internal of the same name, which records the telemetry.
// Without an internal they do nothing.
template <class Interface, class Internal>
class ZVLocalVideoTrackImpl : public ZVLocalTrackImpl<Interface, Internal> {
 public:
  void SetVideoFrameListener(ZVVideoFrameListener* listener) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->SetVideoFrameListener(listener);
  }
  void Play(const ZVVideoRenderSetting& setting) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->Play(setting);
  }
  void SendSEI(const std::string& content,
               const std::string& uuid,
               int repeat_count) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->SendSEI(content, uuid, repeat_count);
  }
  void StartCrop(int x, int y, int width, int height) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->StartCrop(x, y, width, height);
  }
  void StopCrop() override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->StopCrop();
  }
  void StartScale(int width, int height) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->StartScale(width, height);
  }
  void StopScale() override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->StopScale();
  }

 protected:
  ZVLocalVideoTrackImpl() = default;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_LOCAL_VIDEO_TRACK_IMPL_H_
