#ifndef DEMO_X11_DISPLAY_H_
#define DEMO_X11_DISPLAY_H_

namespace zvdemo {

// Whether the X display of DISPLAY can be opened. Kept apart from the Qt
// code, whose headers do not mix with Xlib's macros.
bool CanOpenX11Display();

}  // namespace zvdemo

#endif  // DEMO_X11_DISPLAY_H_
