#ifndef SRC_SDK_LINUX_X11_SOURCE_LIST_H_
#define SRC_SDK_LINUX_X11_SOURCE_LIST_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace zelvo {

// A screen or window that can be captured: screens by their index, windows
// by their X11 window id.
struct CaptureSource {
  int64_t id = 0;
  std::string title;
};

// One source per monitor (RandR), in the server's order; the whole screen
// when RandR lists none.
std::vector<CaptureSource> ListX11Screens(Display* display);

// The capturable top-level windows, bottom to top: mapped and viewable, not
// minimised, not transient for another window, with a title. The window
// manager's client list is used when there is one, else the root's
// children.
std::vector<CaptureSource> ListX11Windows(Display* display);

// Both lists from the display of $DISPLAY, and the first listed window of
// this process (0 for none). False when no display opens.
bool ListX11Sources(std::vector<CaptureSource>* screens,
                    std::vector<CaptureSource>* windows,
                    int64_t* self_window);

// The process that owns `window` (_NET_WM_PID), or 0 when it does not say.
pid_t X11WindowPid(Display* display, int64_t window);

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_X11_SOURCE_LIST_H_
