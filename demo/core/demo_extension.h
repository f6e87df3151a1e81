#ifndef DEMO_CORE_DEMO_EXTENSION_H_
#define DEMO_CORE_DEMO_EXTENSION_H_

#include "zvrtc/zv_records.h"

namespace zvdemo {

// A feature window of the demo (merge streaming, chat, statistics, video
// effects) that takes part in the main dialog's room life. The controller
// calls these on the UI thread, in the order it registered the extensions.
class DemoExtension {
 public:
  virtual ~DemoExtension() = default;

  // After CONNECTED (or RECONNECTED from outside the room) was handled.
  virtual void OnRoomEntered() {}
  // Leave path, before the client leaves: stop and join worker threads,
  // close windows that those threads write into.
  virtual void OnBeforeLeave() {}
  // Leave path, after the client has left and the render windows are gone.
  virtual void OnAfterLeave() {}
  // Dialog shut-down, before the client leaves and the tracks are destroyed.
  virtual void OnShutdown() {}
  // A custom message from another member (also "kickout", which the demo
  // shows but does not obey: only the server's kick-out ends a session).
  virtual void OnChatMessage(const zelvo::ZVCustomMessage& message) {}
};

}  // namespace zvdemo

#endif  // DEMO_CORE_DEMO_EXTENSION_H_
