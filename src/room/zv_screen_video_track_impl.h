#ifndef SRC_ROOM_ZV_SCREEN_VIDEO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_SCREEN_VIDEO_TRACK_IMPL_H_

#include <string>

#include "src/room/zv_local_video_track_impl.h"
#include "src/room/zv_screen_video_track_internal.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;

// The public screen or window track. Destroying it stops the capture.
class ZVScreenVideoTrackImpl
    : public ZVLocalVideoTrackImpl<ZVScreenVideoTrack,
                                   ZVScreenVideoTrackInternal> {
 public:
  // The track over a capturer of the screen or window whose decimal id is
  // `config.id`, already capturing at the encoder's frame rate, or null
  // when `room` lacks a media or peer-connection factory.
  static ZVScreenVideoTrackImpl* Create(RoomManager* room,
                                        const std::string& local_id,
                                        const ZVScreenVideoTrackConfig& config,
                                        ZVScreenEventListener* listener);

  ZVScreenVideoTrackImpl() = default;
  ~ZVScreenVideoTrackImpl() override;

  bool IsScreenCaptureSupported() override;

 private:
  void WillDetach() override;
  void StopScreenCapture();
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_SCREEN_VIDEO_TRACK_IMPL_H_
