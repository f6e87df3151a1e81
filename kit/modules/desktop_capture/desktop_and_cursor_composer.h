#ifndef MODULES_DESKTOP_CAPTURE_DESKTOP_AND_CURSOR_COMPOSER_H_
#define MODULES_DESKTOP_CAPTURE_DESKTOP_AND_CURSOR_COMPOSER_H_

#include <X11/Xlib.h>

#include <memory>

#include "modules/desktop_capture/desktop_capturer.h"

namespace webrtc {

// Wraps a capturer and draws the mouse cursor (its image and position from
// XFixes) into each frame it captures, where the cursor lies over the
// frame. Without XFixes the frames pass unchanged. Used on the capturer's
// thread.
class DesktopAndCursorComposer : public DesktopCapturer,
                                 public DesktopCapturer::Callback {
 public:
  DesktopAndCursorComposer(std::unique_ptr<DesktopCapturer> capturer,
                           const DesktopCaptureOptions& options);
  ~DesktopAndCursorComposer() override;

  void Start(DesktopCapturer::Callback* callback) override;
  void CaptureFrame() override;
  void SetExcludedWindow(SourceId window) override;
  bool GetSourceList(SourceList* sources) override;
  bool SelectSource(SourceId id) override;
  bool FocusOnSelectedSource() override;

  // Draws the cursor image (premultiplied ARGB, `width` x `height`, its hot
  // spot at `hot_x`, `hot_y`) with its hot spot at the root position
  // `x`, `y` into `frame`, clipped to the frame.
  static void DrawCursor(const unsigned long* pixels,
                         int width,
                         int height,
                         int hot_x,
                         int hot_y,
                         int x,
                         int y,
                         DesktopFrame* frame);

 private:
  void OnCaptureResult(Result result,
                       std::unique_ptr<DesktopFrame> frame) override;

  std::unique_ptr<DesktopCapturer> capturer_;
  DesktopCapturer::Callback* callback_ = nullptr;
  Display* display_ = nullptr;
  bool has_xfixes_ = false;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_DESKTOP_AND_CURSOR_COMPOSER_H_
