/*
 * Probes the X server by connecting and disconnecting, so no connection outlives the call.
 */
#include "demo/x11_display.h"

#include <X11/Xlib.h>

namespace zvdemo {

bool CanOpenX11Display() {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace zvdemo
