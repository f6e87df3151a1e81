#include "modules/desktop_capture/linux/x_display_opener.h"

#include <X11/extensions/Xge.h>

#include <mutex>

namespace webrtc {

namespace {

struct ListKeeper {
  std::mutex mutex;
  Display* connection = nullptr;  // never closed
};

ListKeeper& Keeper() {
  static ListKeeper* keeper = new ListKeeper();
  return *keeper;
}

// Any query of the extension enters the connection in libXext's list, also
// when the server lacks the extension.
void KeepGenericEventListAlive(const char* name) {
  ListKeeper& keeper = Keeper();
  std::lock_guard<std::mutex> lock(keeper.mutex);
  if (keeper.connection)
    return;
  keeper.connection = XOpenDisplay(name);
  if (!keeper.connection)
    return;
  int event_base = 0;
  int error_base = 0;
  XGEQueryExtension(keeper.connection, &event_base, &error_base);
}

}  // namespace

Display* XDisplayOpener::Open(const char* name) {
  KeepGenericEventListAlive(name);
  return XOpenDisplay(name);
}

}  // namespace webrtc
