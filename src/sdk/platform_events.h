#ifndef SRC_SDK_PLATFORM_EVENTS_H_
#define SRC_SDK_PLATFORM_EVENTS_H_

#include "src/common/platform_event.h"

namespace zelvo {

// Where the platform's records go: the engine installs its forwarding to
// the room manager (which does nothing while there is none). Records are
// valid during the call only; the handler may be called on any platform
// thread.
using PlatformEventHandler = void (*)(PlatformEventType type,
                                      const void* record);

// Null removes the handler.
void SetPlatformEventHandler(PlatformEventHandler handler);

// Hands `record` to the installed handler; nothing without one.
void NotifyPlatformEvent(PlatformEventType type, const void* record);

}  // namespace zelvo

#endif  // SRC_SDK_PLATFORM_EVENTS_H_
