#include "modules/desktop_capture/desktop_capturer.h"

#include "modules/desktop_capture/linux/screen_capturer_x11.h"
#include "modules/desktop_capture/linux/window_capturer_x11.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {

DesktopCapturer::~DesktopCapturer() = default;

void DesktopCapturer::SetExcludedWindow(SourceId window) {}

bool DesktopCapturer::FocusOnSelectedSource() {
  return false;
}

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateScreenCapturer(
    const DesktopCaptureOptions& options) {
  return ScreenCapturerX11::Create(options);
}

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateWindowCapturer(
    const DesktopCaptureOptions& options) {
  // The switch keeps the name it has on the platform where it selects the
  // GPU window capture; here it selects the capturer that reports changed
  // frames only.
  return WindowCapturerX11::Create(
      options, field_trial::IsEnabled("ZVRTC-EnableD3dCapturer"));
}

}  // namespace webrtc
