#ifndef SRC_SDK_LINUX_X11_WINDOW_OWNER_H_
#define SRC_SDK_LINUX_X11_WINDOW_OWNER_H_

#include <sys/types.h>

#include <cstdint>

namespace zelvo {

// The process that owns the X11 `window` by its _NET_WM_PID, or 0 when it
// does not say (or there is no display).
pid_t X11WindowPid(int64_t window);

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_X11_WINDOW_OWNER_H_
