/*
 * Reads a window's _NET_WM_PID over a display connection opened and closed within the call, so
 * callers need no Display of their own.
 */
#include "src/sdk/linux/x11_window_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelvo {

pid_t X11WindowPid(int64_t window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return 0;
  pid_t pid = 0;
  // Stays None when no client has used the name, and the result is then 0.
  const Atom atom = XInternAtom(display, "_NET_WM_PID", True);
  Atom actual_type;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (atom != None &&
      XGetWindowProperty(display, static_cast<Window>(window), atom, 0, 1,
                         False, XA_CARDINAL, &actual_type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr && format == 32 && count == 1) {
    // Format 32 items arrive as longs, hence the cast before narrowing.
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr)
    XFree(data);
  XCloseDisplay(display);
  return pid;
}

}  // namespace zelvo
