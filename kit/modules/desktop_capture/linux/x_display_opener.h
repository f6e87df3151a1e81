#ifndef MODULES_DESKTOP_CAPTURE_LINUX_X_DISPLAY_OPENER_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_X_DISPLAY_OPENER_H_

#include <X11/Xlib.h>

namespace webrtc {

// Opens the X connections of capturers and renderers, each of which may open
// and close its own on its own thread. libXext keeps one process-wide list of
// the connections that use the Generic Event extension, which every
// extension with events (MIT-SHM, DAMAGE, GLX's DRI2) joins on first use on a
// connection. It makes that list on first use and frees it, without a lock,
// when the last connection in it closes: a thread closing its connection
// while another one first uses an extension on its own writes into freed
// memory. The first call therefore opens one more connection that joins the
// list and stays open for the life of the process, so that the list is made
// once, before any of ours uses it, and never freed.
class XDisplayOpener {
 public:
  // Like XOpenDisplay: `name` null for the DISPLAY variable's server; null
  // when no connection can be made. The caller closes it with XCloseDisplay.
  static Display* Open(const char* name);
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_X_DISPLAY_OPENER_H_
