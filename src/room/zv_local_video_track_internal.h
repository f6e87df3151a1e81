#ifndef SRC_ROOM_ZV_LOCAL_VIDEO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_LOCAL_VIDEO_TRACK_INTERNAL_H_

#include <string>

#include "src/room/call_window.h"
#include "src/room/zv_local_track_internal.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// The internal of the camera, screen and custom video tracks: the frame
// listener, the local preview, SEI, crop and scale, all on the record's
// capturer. Called on the application's thread; the capturer reads what
// these set on its delivery thread under its own lock.
class ZVLocalVideoTrackInternal : public ZVLocalTrackInternal {
 public:
  explicit ZVLocalVideoTrackInternal(RoomManager* room_manager);
  // Detaches the preview and the frame listener from the capturer, then
  // reports the SEI calls of the open window.
  ~ZVLocalVideoTrackInternal() override;

  // The listener gets the user and track ids the record holds now.
  virtual void SetVideoFrameListener(ZVVideoFrameListener* listener);
  // Render mode 0 previews through the GPU renderer, 1 through the CPU one,
  // 2 stops the preview; any other mode keeps the renderer. Every call hands
  // the setting to the renderer there is.
  virtual void Play(const ZVVideoRenderSetting& setting);
  virtual void SendSEI(const std::string& content,
                       const std::string& uuid,
                       int repeat_count);
  virtual void StartCrop(int x, int y, int width, int height);
  virtual void StopCrop();
  virtual void StartScale(int width, int height);
  virtual void StopScale();

 private:
  CallWindow sei_window_;
  int last_render_mode_ = 0;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_LOCAL_VIDEO_TRACK_INTERNAL_H_
