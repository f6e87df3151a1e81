#ifndef SRC_ROOM_ZV_REMOTE_VIDEO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_REMOTE_VIDEO_TRACK_INTERNAL_H_

#include "src/room/zv_remote_track_internal.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_types.h"

namespace zelvo {

// The internal of a remote video track: its frame listener, its renderer
// and the simulcast layer it receives. The public object records the
// telemetry.
class ZVRemoteVideoTrackInternal : public ZVRemoteTrackInternal {
 public:
  explicit ZVRemoteVideoTrackInternal(RoomManager* room_manager);
  // Clears the sink's renderer and frame listener.
  ~ZVRemoteVideoTrackInternal() override;

  // Into the sink when there is one, and into the record for a sink made
  // later.
  virtual void SetVideoFrameListener(ZVVideoFrameListener* listener);
  // Render mode 0 draws through the GPU renderer, 1 through the CPU one;
  // any other mode removes the renderer. Every call hands the setting to
  // the renderer there is.
  virtual void Play(const ZVVideoRenderSetting& setting);
  // Whether the publisher sends simulcast layers.
  virtual bool IsMultiProfileEnabled();
  // Asks the subscribing side for the layer of `profile`.
  virtual void SetProfile(ZVTrackProfile profile);

  void ClearApplicationHooks() override;

 private:
  int last_render_mode_ = 0;  // the application's thread
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_REMOTE_VIDEO_TRACK_INTERNAL_H_
