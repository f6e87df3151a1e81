#ifndef MODULES_DESKTOP_CAPTURE_LINUX_X_ERROR_TRAP_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_X_ERROR_TRAP_H_

#include <X11/Xlib.h>

namespace webrtc {

// Collects the X protocol errors of one display connection for as long as it
// lives, instead of letting Xlib's default handler end the process: a window
// that its application destroys while we capture or draw it must only make
// the operation fail. Errors of displays without a trap go to the handler
// that was installed before, so the application's own handling is kept.
// The display must be used by one thread at a time, as Xlib requires.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  ~XErrorTrap();

  // Waits for the server to process every request sent so far and returns
  // the code of the last error seen since the trap started (0 when none),
  // then starts counting afresh.
  int SyncAndTakeError();

 private:
  Display* const display_;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_X_ERROR_TRAP_H_
