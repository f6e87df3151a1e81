#ifndef MODULES_DESKTOP_CAPTURE_LINUX_SCREEN_CAPTURER_X11_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_SCREEN_CAPTURER_X11_H_

#include <X11/Xlib.h>

#include <memory>

#include "modules/desktop_capture/desktop_capturer.h"
#include "modules/desktop_capture/linux/x_image_reader.h"

namespace webrtc {

// Captures one screen, a RandR monitor of the X screen (source id = its
// index), or the whole root window when there are no monitors, through
// XImageReader. Owns its display connection.
class ScreenCapturerX11 : public DesktopCapturer {
 public:
  // Null when the display cannot be opened.
  static std::unique_ptr<DesktopCapturer> Create(
      const DesktopCaptureOptions& options);
  ~ScreenCapturerX11() override;

  void Start(Callback* callback) override;
  void CaptureFrame() override;
  bool GetSourceList(SourceList* sources) override;
  bool SelectSource(SourceId id) override;

 private:
  struct Screen {
    int x, y, width, height;
    std::string title;
  };

  ScreenCapturerX11(Display* display, const DesktopCaptureOptions& options);
  std::vector<Screen> GetScreens();

  Display* const display_;
  // Released before the display is closed.
  std::unique_ptr<XImageReader> reader_;
  Callback* callback_ = nullptr;
  SourceId selected_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_SCREEN_CAPTURER_X11_H_
