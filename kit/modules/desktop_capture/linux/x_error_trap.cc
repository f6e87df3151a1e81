#include "modules/desktop_capture/linux/x_error_trap.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "rtc_base/checks.h"

namespace webrtc {

namespace {

// Xlib has one error handler per process: it and the traps alive on each
// display are shared by every thread.
struct TrapRegistry {
  std::mutex mutex;
  // The traps alive on each display, innermost last.
  std::map<Display*, std::vector<XErrorTrap*>> traps;
  // The handler found when the first of the traps alive started.
  XErrorHandler previous = nullptr;
};

TrapRegistry& Registry() {
  static TrapRegistry* registry = new TrapRegistry();
  return *registry;
}

int HandleXError(Display* display, XErrorEvent* event) {
  TrapRegistry& registry = Registry();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.traps.find(display);
    if (it != registry.traps.end()) {
      // The innermost trap that was alive when the failed request was made:
      // a request sent before an inner trap started is the outer one's,
      // even when its error arrives while the inner one syncs.
      const std::vector<XErrorTrap*>& stack = it->second;
      for (auto trap = stack.rbegin(); trap != stack.rend(); ++trap) {
        if ((*trap)->Covers(event->serial)) {
          (*trap)->set_error(event->error_code);
          return 0;
        }
      }
      if (!stack.empty()) {
        stack.front()->set_error(event->error_code);
        return 0;
      }
    }
    previous = registry.previous;
  }
  // Outside the lock: the application's handler may trap errors itself.
  return previous ? previous(display, event) : 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), first_serial_(NextRequest(display)) {
  RTC_DCHECK(display_);
  TrapRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Someone (a toolkit, a GL driver) may have replaced our handler while
  // traps were alive: put ours back and pass other displays' errors to
  // theirs.
  XErrorHandler replaced = XSetErrorHandler(&HandleXError);
  if (registry.traps.empty() || replaced != &HandleXError)
    registry.previous = replaced == &HandleXError ? nullptr : replaced;
  registry.traps[display_].push_back(this);
}

XErrorTrap::~XErrorTrap() {
  // Errors of the requests made under this trap arrive before it ends.
  XSync(display_, False);
  TrapRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.traps.find(display_);
  RTC_DCHECK(it != registry.traps.end());
  if (it == registry.traps.end())
    return;
  std::vector<XErrorTrap*>& stack = it->second;
  // Traps end innermost first; one ended out of order still leaves.
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  if (!stack.empty())
    return;
  registry.traps.erase(it);
  if (!registry.traps.empty())
    return;
  // The last trap: give the process its handler back, unless someone else
  // installed theirs meanwhile.
  XErrorHandler current = XSetErrorHandler(registry.previous);
  if (current != &HandleXError)
    XSetErrorHandler(current);
  registry.previous = nullptr;
}

int XErrorTrap::SyncAndTakeError() {
  XSync(display_, False);
  std::lock_guard<std::mutex> lock(Registry().mutex);
  const int result = error_;
  error_ = 0;
  return result;
}

}  // namespace webrtc
