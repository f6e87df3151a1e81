#ifndef SRC_ROOM_ZV_REMOTE_TRACK_IMPL_H_
#define SRC_ROOM_ZV_REMOTE_TRACK_IMPL_H_

#include <memory>
#include <string>

#include "src/common/zv_track_internal.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;

// The application-facing objects of remote tracks. Each reads and writes the
// record of its internal object, which the store keeps as a remote track
// record; the store owns both by shared pointer.
class ZVRemoteVideoTrackImpl : public ZVRemoteVideoTrack {
 public:
  explicit ZVRemoteVideoTrackImpl(std::shared_ptr<ZVTrackInternal> internal);
  ~ZVRemoteVideoTrackImpl() override;

  const std::string& GetTrackID() override;
  const std::string& GetUserID() override;
  const std::string& GetTag() override;
  bool IsAudio() override;
  bool IsVideo() override;
  bool IsMuted() override;
  void SetTrackInfoChangedListener(
      ZVTrackInfoChangedListener* listener) override;
  bool IsSubscribed() override;
  void SetVideoFrameListener(ZVVideoFrameListener* listener) override;
  void Play(const ZVVideoRenderSetting& setting) override;
  bool IsMultiProfileEnabled() override;
  void SetProfile(ZVTrackProfile profile) override;

  const std::shared_ptr<ZVTrackInternal>& internal() const { return internal_; }

 private:
  const std::shared_ptr<ZVTrackInternal> internal_;
  int last_render_mode_ = 0;  // the application's thread
};

class ZVRemoteAudioTrackImpl : public ZVRemoteAudioTrack {
 public:
  explicit ZVRemoteAudioTrackImpl(std::shared_ptr<ZVTrackInternal> internal);
  ~ZVRemoteAudioTrackImpl() override;

  const std::string& GetTrackID() override;
  const std::string& GetUserID() override;
  const std::string& GetTag() override;
  bool IsAudio() override;
  bool IsVideo() override;
  bool IsMuted() override;
  void SetTrackInfoChangedListener(
      ZVTrackInfoChangedListener* listener) override;
  bool IsSubscribed() override;
  void SetAudioFrameListener(ZVAudioFrameListener* listener) override;
  void SetVolume(double volume) override;
  float GetVolumeLevel() override;

  const std::shared_ptr<ZVTrackInternal>& internal() const { return internal_; }

 private:
  const std::shared_ptr<ZVTrackInternal> internal_;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_TRACK_IMPL_H_
