#include "modules/desktop_capture/linux/x_error_trap.h"

#include <map>
#include <mutex>

#include "rtc_base/checks.h"

namespace webrtc {

namespace {

struct TrapRegistry {
  std::mutex mutex;
  // Last error code per trapped display; -1 marks "no error yet".
  std::map<Display*, int> errors;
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
    auto it = registry.errors.find(display);
    if (it != registry.errors.end()) {
      it->second = event->error_code;
      return 0;
    }
    previous = registry.previous;
  }
  return previous ? previous(display, event) : 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  RTC_DCHECK(display_);
  TrapRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Someone (a toolkit) may have replaced our handler since the last trap:
  // put ours back and pass other displays' errors to theirs.
  XErrorHandler replaced = XSetErrorHandler(&HandleXError);
  if (replaced != &HandleXError)
    registry.previous = replaced;
  registry.errors[display_] = -1;
}

XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  TrapRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.errors.erase(display_);
}

int XErrorTrap::SyncAndTakeError() {
  XSync(display_, False);
  TrapRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  int& error = registry.errors[display_];
  const int result = error < 0 ? 0 : error;
  error = -1;
  return result;
}

}  // namespace webrtc
