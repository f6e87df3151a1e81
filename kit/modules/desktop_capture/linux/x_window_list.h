#ifndef MODULES_DESKTOP_CAPTURE_LINUX_X_WINDOW_LIST_H_
#define MODULES_DESKTOP_CAPTURE_LINUX_X_WINDOW_LIST_H_

#include <X11/Xlib.h>

#include <string>

#include "modules/desktop_capture/desktop_capturer.h"

namespace webrtc {

// The windows a user may share, top-most first: the window manager's client
// list, or the root's children without one; shown, with a title, not
// `excluded`. Windows of this process are listed too: which of them is the
// application's own is for the caller to say.
bool GetX11WindowList(Display* display,
                      Window excluded,
                      DesktopCapturer::SourceList* windows);

// The window's title (_NET_WM_NAME, else WM_NAME), or empty.
std::string GetX11WindowTitle(Display* display, Window window);

// Whether the window exists and is shown.
bool IsX11WindowViewable(Display* display, Window window);

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_LINUX_X_WINDOW_LIST_H_
