#ifndef SRC_ROOM_ZV_LOCAL_AUDIO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_LOCAL_AUDIO_TRACK_IMPL_H_

#include <memory>

#include "src/room/zv_local_track_impl.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

// The operations shared by the microphone and custom audio tracks, each
// forwarded to the internal of the same name, which records the telemetry.
// Without an internal they do nothing and the level is 0.
template <class Interface, class Internal>
class ZVLocalAudioTrackImpl : public ZVLocalTrackImpl<Interface, Internal> {
 public:
  void SetAudioFrameListener(ZVAudioFrameListener* listener) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->SetAudioFrameListener(listener);
  }
  void SetVolume(double volume) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->SetVolume(volume);
  }
  float GetVolumeLevel() override {
    std::shared_ptr<Internal> track = this->internal();
    return track ? track->GetVolumeLevel() : 0.0f;
  }
  void MixAudioWithSoundCard(bool enable, float volume_scale_ratio) override {
    if (std::shared_ptr<Internal> track = this->internal())
      track->MixAudioWithSoundCard(enable, volume_scale_ratio);
  }

 protected:
  ZVLocalAudioTrackImpl() = default;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_LOCAL_AUDIO_TRACK_IMPL_H_
