/*
 * Creates plain top-level X windows over one display connection that the object opens and closes
 * itself; requests may wait in Xlib's buffer until Sync() flushes them and the server has handled
 * them.
 */
#include "tests/unit/sdk/x11_test_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelvo {

X11TestWindows::X11TestWindows(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {}

X11TestWindows::~X11TestWindows() {
  if (display_ != nullptr)
    XCloseDisplay(display_);
}

unsigned long X11TestWindows::AddUnmapped(const std::string& title) {
  const Window window = XCreateSimpleWindow(
      display_, DefaultRootWindow(display_), 10, 10, 200, 100, 0, 0, 0);
  if (!title.empty())
    XStoreName(display_, window, title.c_str());
  return window;
}

unsigned long X11TestWindows::Add(const std::string& title, pid_t pid) {
  const Window window = AddUnmapped(title);
  if (pid != 0) {
    // Xlib reads format 32 property data as an array of C longs, even where a long has 64 bits, so
    // the pid is widened first.
    long value = pid;
    const Atom net_wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
    XChangeProperty(display_, window, net_wm_pid, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                    1);
  }
  XMapWindow(display_, window);
  return window;
}

void X11TestWindows::Sync() {
  XSync(display_, False);
}

}  // namespace zelvo
