#ifndef SRC_COMMON_RENDER_INTERFACE_H_
#define SRC_COMMON_RENDER_INTERFACE_H_

#include "rtc_base/critical_section.h"
#include "rtc_base/ref_count.h"
#include "src/common/video_frame_callback.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// A reference-counted frame target that draws into a window. Concrete
// renderers are rtc::RefCountedObject instances; they draw on the thread that
// delivers the frame, reading the setting through current_setting().
class RenderInterface : public VideoFrameCallback,
                        public rtc::RefCountInterface {
 public:
  // Makes the current setting the previous one and `setting` current.
  virtual void SetRenderWindow(const ZVVideoRenderSetting& setting);

  ZVVideoRenderSetting current_setting() const;
  ZVVideoRenderSetting previous_setting() const;

 protected:
  RenderInterface();
  ~RenderInterface() override;

  // For renderers that re-initialise for a new window or size.
  void set_previous_setting(const ZVVideoRenderSetting& setting);

  // Size of the last picture drawn; kept by the renderer on its drawing
  // thread.
  int last_width_ = 0;
  int last_height_ = 0;

 private:
  rtc::CriticalSection lock_;
  ZVVideoRenderSetting current_setting_;
  ZVVideoRenderSetting previous_setting_;
};

}  // namespace zelvo

#endif  // SRC_COMMON_RENDER_INTERFACE_H_
