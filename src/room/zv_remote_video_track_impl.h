#ifndef SRC_ROOM_ZV_REMOTE_VIDEO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_REMOTE_VIDEO_TRACK_IMPL_H_

#include <json/value.h>

#include <memory>

#include "src/room/zv_remote_track_impl.h"
#include "src/room/zv_remote_video_track_internal.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

// The public remote video track, made and freed by the room manager's store
// together with its internal. Each video operation records its telemetry
// item, then goes to the internal.
class ZVRemoteVideoTrackImpl
    : public ZVRemoteTrackImpl<ZVRemoteVideoTrack, ZVRemoteVideoTrackInternal> {
 public:
  explicit ZVRemoteVideoTrackImpl(
      std::shared_ptr<ZVRemoteVideoTrackInternal> internal);
  // The internal may outlive this object with a sink: it calls the
  // application's listeners and renderer no more.
  ~ZVRemoteVideoTrackImpl() override;

  void SetVideoFrameListener(ZVVideoFrameListener* listener) override;
  void Play(const ZVVideoRenderSetting& setting) override;
  bool IsMultiProfileEnabled() override;
  void SetProfile(ZVTrackProfile profile) override;

 private:
  // Records "zelvo::ZVRemoteVideoTrackImpl::" `operation` with "track_id",
  // "valid_track" and the members of `extra`, and returns the internal.
  std::shared_ptr<ZVRemoteVideoTrackInternal> Record(
      const char* operation,
      Json::Value extra = Json::Value(Json::objectValue));
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_VIDEO_TRACK_IMPL_H_
