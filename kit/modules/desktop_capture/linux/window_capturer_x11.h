#ifndef MODULES_DESKTOP_CAPTURE_LINUX_WINDOW_CAPTURER_X11_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_WINDOW_CAPTURER_X11_H_

#include <X11/Xlib.h>

#include <memory>

#include "modules/desktop_capture/desktop_capturer.h"
#include "modules/desktop_capture/linux/x_image_reader.h"

namespace webrtc {

// Captures one top-level window with XComposite: the window is redirected
// off-screen (automatically, so it still shows), and each frame reads its
// whole content from the pixmap the server keeps for it, also where other
// windows cover it; a moved or resized window is followed frame by frame.
// With `report_changes_only` (the XDamage capturer) a frame is reported only
// when the window's content changed since the last one, and
// ERROR_TEMPORARY ("no new frame") otherwise. A window that is gone reports
// ERROR_PERMANENT. Owns its display connection.
class WindowCapturerX11 : public DesktopCapturer {
 public:
  // Null when the display cannot be opened or has no Composite extension
  // (or no Damage extension, when changes are asked for).
  static std::unique_ptr<DesktopCapturer> Create(
      const DesktopCaptureOptions& options,
      bool report_changes_only);
  ~WindowCapturerX11() override;

  void Start(Callback* callback) override;
  void CaptureFrame() override;
  void SetExcludedWindow(SourceId window) override;
  bool GetSourceList(SourceList* sources) override;
  bool SelectSource(SourceId id) override;
  bool FocusOnSelectedSource() override;

 private:
  WindowCapturerX11(Display* display,
                    const DesktopCaptureOptions& options,
                    bool report_changes_only,
                    int damage_event_base);
  void Unselect();
  // Takes the pending Damage events; true when the window changed.
  bool TakeDamage();

  Display* const display_;
  const bool report_changes_only_;
  const int damage_event_base_;
  // Released before the display is closed.
  std::unique_ptr<XImageReader> reader_;
  Callback* callback_ = nullptr;
  Window excluded_ = 0;
  Window selected_ = 0;
  unsigned long damage_ = 0;  // the Damage object of the selected window
  bool delivered_since_select_ = false;
  int last_width_ = 0;
  int last_height_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_WINDOW_CAPTURER_X11_H_
