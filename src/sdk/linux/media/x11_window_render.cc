/*
 * Draws incoming frames into an X window. OnVideoFrame converts, turns and mirrors the frame
 * before taking the mutex, then, with it held, queries the window, computes the layout and calls
 * the subclass's Prepare, Draw and Release. Prepare runs only when something differs from the last
 * attempt, and its outcome is kept, so Draw follows only a preparation that succeeded.
 */
#include "src/sdk/linux/media/x11_window_render.h"

#include "api/video/video_frame.h"
#include "modules/desktop_capture/linux/x_display_opener.h"
#include "modules/desktop_capture/linux/x_error_trap.h"
#include "rtc_base/logging.h"

namespace zelvo {

// A display that cannot be opened leaves a renderer that drops each frame in OnVideoFrame.
X11WindowRender::X11WindowRender() {
  display_ = webrtc::XDisplayOpener::Open(nullptr);
  if (!display_)
    RTC_LOG(LS_ERROR) << "X11WindowRender cannot open the X display";
}

// The subclass must have released its X resources in its own destructor: by now Release can no
// longer reach it, and the connection they belong to is closing.
X11WindowRender::~X11WindowRender() {
  if (display_)
    XCloseDisplay(display_);
}

bool X11WindowRender::AdaptFrame(const std::string& id,
                                 int width,
                                 int height,
                                 int64_t time_us,
                                 int* adapted_width,
                                 int* adapted_height,
                                 int* crop_width,
                                 int* crop_height,
                                 int* crop_x,
                                 int* crop_y) {
  // Accepts the frame as it is; the output parameters are not written.
  return true;
}

void X11WindowRender::OnVideoFrame(const std::string& id,
                                   const webrtc::VideoFrame& frame) {
  const ZVVideoRenderSetting setting = current_setting();
  if (!display_ || setting.window == 0)
    return;
  VideoFrameOps::Buffer buffer = frame.video_frame_buffer()->ToI420();
  if (!buffer)
    return;
  // The frame's own rotation and the setting's add up: a frame marked 90 with a setting of 90 is
  // turned by 180.
  buffer = VideoFrameOps::RotateFrame(
      buffer, static_cast<int>(frame.rotation()) + setting.rotation);
  if (setting.mirror) {
    int ok = 0;
    // Mirroring after the turn makes the flip left to right as the viewer sees it.
    buffer = VideoFrameOps::MirrorRenderFrame(buffer, &ok);
  }

  std::lock_guard<std::mutex> lock(mutex_);
  const Window window = static_cast<Window>(setting.window);
  XWindowAttributes attributes;
  {
    webrtc::XErrorTrap trap(display_);
    const Status found = XGetWindowAttributes(display_, window, &attributes);
    if (trap.SyncAndTakeError() != 0 || !found) {
      // Gone: let go of what belonged to it; a new window starts afresh.
      if (prepared_)
        Release();
      prepared_ = false;
      attempted_ = false;
      return;
    }
  }
  RenderLayout layout;
  if (!RenderLayout::Compute(buffer->width(), buffer->height(),
                             attributes.width, attributes.height,
                             setting.fill_mode, &layout)) {
    return;
  }
  const VisualID visual = XVisualIDFromVisual(attributes.visual);
  // The target size is compared as well, because it depends on the frame size and fill mode and
  // can change while the window stays the same.
  const bool changed = !attempted_ || window != prepared_window_ ||
                       visual != prepared_visual_ ||
                       attributes.width != prepared_width_ ||
                       attributes.height != prepared_height_ ||
                       layout.target_width != last_width_ ||
                       layout.target_height != last_height_;
  if (changed) {
    if (prepared_)
      Release();
    webrtc::XErrorTrap trap(display_);
    prepared_ = Prepare(window, attributes, layout);
    // A failed preparation may have made part of what it needs.
    if (trap.SyncAndTakeError() != 0 || !prepared_) {
      Release();
      prepared_ = false;
    }
    last_width_ = layout.target_width;
    last_height_ = layout.target_height;
    prepared_window_ = window;
    prepared_visual_ = visual;
    prepared_width_ = attributes.width;
    prepared_height_ = attributes.height;
    attempted_ = true;
    set_previous_setting(setting);
  }
  // A failed preparation is tried again only for another window or size.
  if (!prepared_)
    return;
  webrtc::XErrorTrap trap(display_);
  Draw(buffer, attributes, layout);
  if (trap.SyncAndTakeError() != 0)
    RTC_LOG(LS_VERBOSE) << "X11WindowRender drawing into window " << window
                        << " failed";
}

}  // namespace zelvo
