/*
 * Asks an X server which monitors and top-level windows can be captured. ListX11Sources opens a
 * display connection for the duration of one call, runs both listings on it and then looks for a
 * window of the calling process. Window ids come from a property on the root window, or from the
 * root's child list when that property yields nothing. Capturable then filters them one at a time
 * and fetches the title in the same pass. The results are plain ids and strings, so they stay
 * usable after the connection closes.
 */
#include "src/sdk/linux/x11_source_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

namespace zelvo {
namespace {

// A property of `window` as 32-bit items (longs in Xlib); empty when absent.
std::vector<unsigned long> Property(Display* display,
                                    Window window,
                                    const char* name,
                                    Atom type) {
  std::vector<unsigned long> values;
  Atom actual_type;
  int format;
  unsigned long count;
  unsigned long remaining;
  unsigned char* data = nullptr;
  // Passing True looks the atom up without creating it. None means no client has ever used the
  // name, so no window can carry the property.
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None ||
      XGetWindowProperty(display, window, atom, 0, 1 << 16, False, type,
                         &actual_type, &format, &count, &remaining,
                         &data) != Success) {
    return values;
  }
  // A property that is absent or of another type still returns Success, but with no items, so
  // `values` stays empty.
  if (data != nullptr && format == 32) {
    // Xlib delivers format 32 data as an array of long, 8 bytes per item on 64-bit Linux. Reading
    // it as uint32_t would split each item in two.
    const unsigned long* items = reinterpret_cast<unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data != nullptr)
    XFree(data);
  return values;
}

std::string Title(Display* display, Window window) {
  Atom actual_type;
  int format;
  unsigned long count;
  unsigned long remaining;
  unsigned char* data = nullptr;
  std::string title;
  // The UTF-8 title is tried first. The length of 1024 counts 4-byte units, so at most 4096 bytes
  // of it are read.
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (net_name != None && utf8 != None &&
      XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8,
                         &actual_type, &format, &count, &remaining,
                         &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  // Falls back to the older WM_NAME property when the UTF-8 title is missing or empty.
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Checks two conventions: the hidden flag in the window manager's state list, then the ICCCM
// WM_STATE property, whose first item is the state.
bool Minimised(Display* display, Window window) {
  const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", True);
  for (unsigned long state :
       Property(display, window, "_NET_WM_STATE", XA_ATOM)) {
    if (hidden != None && state == hidden)
      return true;
  }
  const Atom wm_state = XInternAtom(display, "WM_STATE", True);
  const std::vector<unsigned long> icccm =
      wm_state == None ? std::vector<unsigned long>()
                       : Property(display, window, "WM_STATE", wm_state);
  return !icccm.empty() && icccm[0] == IconicState;
}

// Fills `title` only after the other checks have passed; an empty title rejects the window too.
bool Capturable(Display* display, Window window, std::string* title) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable || attributes.override_redirect) {
    return false;
  }
  Window owner = None;
  if (XGetTransientForHint(display, window, &owner) && owner != None)
    return false;
  if (Minimised(display, window))
    return false;
  *title = Title(display, window);
  return !title->empty();
}

}  // namespace

std::vector<CaptureSource> ListX11Screens(Display* display) {
  std::vector<CaptureSource> screens;
  int event_base;
  int error_base;
  int monitors = 0;
  XRRMonitorInfo* info = nullptr;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    info = XRRGetMonitors(display, DefaultRootWindow(display), True, &monitors);
  }
  for (int i = 0; i < monitors; ++i) {
    CaptureSource source;
    // The id is the position in this reply, so it can name another monitor once the layout
    // changes.
    source.id = i;
    char* name = XGetAtomName(display, info[i].name);
    if (name != nullptr) {
      source.title = name;
      XFree(name);
    }
    screens.push_back(source);
  }
  if (info != nullptr)
    XRRFreeMonitors(info);
  if (screens.empty())
    screens.push_back({0, "screen"});
  return screens;
}

std::vector<CaptureSource> ListX11Windows(Display* display) {
  const Window root = DefaultRootWindow(display);
  std::vector<unsigned long> candidates =
      Property(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  if (candidates.empty()) {
    Window root_return;
    Window parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree also reports children bottom to top, so the order matches that of the client
    // list.
    if (XQueryTree(display, root, &root_return, &parent, &children, &count)) {
      candidates.assign(children, children + count);
      if (children != nullptr)
        XFree(children);
    }
  }
  std::vector<CaptureSource> windows;
  for (unsigned long window : candidates) {
    std::string title;
    if (Capturable(display, window, &title))
      windows.push_back({static_cast<int64_t>(window), title});
  }
  return windows;
}

bool ListX11Sources(std::vector<CaptureSource>* screens,
                    std::vector<CaptureSource>* windows,
                    int64_t* self_window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  *screens = ListX11Screens(display);
  *windows = ListX11Windows(display);
  *self_window = 0;
  for (const CaptureSource& window : *windows) {
    // A window without a process id yields 0, which never equals getpid().
    if (X11WindowPid(display, window.id) == getpid()) {
      *self_window = window.id;
      break;
    }
  }
  XCloseDisplay(display);
  return true;
}

pid_t X11WindowPid(Display* display, int64_t window) {
  const std::vector<unsigned long> pid = Property(
      display, static_cast<Window>(window), "_NET_WM_PID", XA_CARDINAL);
  return pid.empty() ? 0 : static_cast<pid_t>(pid[0]);
}

}  // namespace zelvo
