#include "modules/desktop_capture/linux/x_window_list.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

#include "modules/desktop_capture/linux/x_error_trap.h"

namespace webrtc {

namespace {

// The 32-bit items of a window property, or none.
std::vector<unsigned long> GetCardinalProperty(Display* display,
                                               Window window,
                                               const char* name,
                                               Atom type) {
  std::vector<unsigned long> values;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, True);
  if (property == None)
    return values;
  if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type,
                         &actual_type, &actual_format, &count, &remaining,
                         &data) == Success &&
      data && actual_format == 32) {
    const unsigned long* items = reinterpret_cast<unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data)
    XFree(data);
  return values;
}

}  // namespace

std::string GetX11WindowTitle(Display* display, Window window) {
  std::string title;
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (net_name != None && utf8 != None) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8,
                           &actual_type, &actual_format, &count, &remaining,
                           &data) == Success &&
        data && actual_format == 8) {
      title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data)
      XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name)
      title = name;
    if (name)
      XFree(name);
  }
  return title;
}

bool IsX11WindowViewable(Display* display, Window window) {
  XErrorTrap trap(display);
  XWindowAttributes attributes;
  const Status found = XGetWindowAttributes(display, window, &attributes);
  return trap.SyncAndTakeError() == 0 && found &&
         attributes.map_state == IsViewable;
}

bool GetX11WindowList(Display* display,
                      Window excluded,
                      DesktopCapturer::SourceList* windows) {
  windows->clear();
  XErrorTrap trap(display);
  const Window root = DefaultRootWindow(display);
  std::vector<unsigned long> candidates = GetCardinalProperty(
      display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  if (candidates.empty()) {
    Window parent = 0;
    Window unused_root = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &unused_root, &parent, &children, &count))
      return false;
    candidates.assign(children, children + count);
    if (children)
      XFree(children);
  }
  // Both lists go from the bottom of the stack to its top.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const Window window = static_cast<Window>(*it);
    if (window == excluded)
      continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable ||
        attributes.c_class != InputOutput || attributes.override_redirect) {
      continue;
    }
    std::string title = GetX11WindowTitle(display, window);
    if (title.empty())
      continue;
    windows->push_back(
        {static_cast<DesktopCapturer::SourceId>(window), std::move(title)});
  }
  // Windows that went away during the walk are simply left out.
  trap.SyncAndTakeError();
  return true;
}

}  // namespace webrtc
