/*
 * Hands out capture options holding the defaults declared in the struct.
 */
#include "modules/desktop_capture/desktop_capture_options.h"

namespace webrtc {

DesktopCaptureOptions DesktopCaptureOptions::CreateDefault() {
  return DesktopCaptureOptions();
}

}  // namespace webrtc
