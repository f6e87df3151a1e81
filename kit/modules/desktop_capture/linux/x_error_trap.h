#ifndef MODULES_DESKTOP_CAPTURE_LINUX_X_ERROR_TRAP_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_X_ERROR_TRAP_H_

#include <X11/Xlib.h>

namespace webrtc {

// Collects the X protocol errors of one display connection for as long as it
// lives, instead of letting Xlib's default handler end the process: a window
// that its application destroys while we capture or draw it must only make
// the operation fail. Traps on one display nest: an error goes to the
// innermost trap that was alive when the failed request was sent, and once
// a trap ends the one around it catches again. Traps on other displays, on
// other threads, are independent. Errors of displays without a trap go to the
// handler that was installed before the first trap, which is put back when the
// last one ends, so the application's own handling is kept. A trap is made and
// ended on the thread that uses its display, as Xlib requires of a display.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  ~XErrorTrap();

  // Waits for the server to process every request sent so far and returns
  // the code of the last error this trap caught since it started (0 when
  // none), then starts counting afresh.
  int SyncAndTakeError();

  // Called by the process's error handler with the registry's lock held.
  void set_error(int code) { error_ = code; }
  // Whether the request numbered `serial` was sent while this trap lived.
  bool Covers(unsigned long serial) const { return serial >= first_serial_; }

 private:
  Display* const display_;
  // The number of the first request sent under this trap.
  const unsigned long first_serial_;
  int error_ = 0;  // guarded by the registry's lock
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_X_ERROR_TRAP_H_
