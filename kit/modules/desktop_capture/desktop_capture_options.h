#ifndef MODULES_DESKTOP_CAPTURE_DESKTOP_CAPTURE_OPTIONS_H_
#define MODULES_DESKTOP_CAPTURE_DESKTOP_CAPTURE_OPTIONS_H_

#include <string>

namespace webrtc {

// How desktop capturers are made.
struct DesktopCaptureOptions {
  static DesktopCaptureOptions CreateDefault();

  // The X display to capture; empty for $DISPLAY.
  std::string x_display_name;
  // Kept for the callers that switch desktop effects off while capturing;
  // the X11 capturers need no such thing.
  bool disable_effects = true;
  // Capture through the X server's shared memory when it offers it.
  bool use_shared_memory = true;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_DESKTOP_CAPTURE_OPTIONS_H_
