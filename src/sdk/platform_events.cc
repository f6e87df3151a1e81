/*
 * Keeps one process-wide handler and passes platform events to it.
 */
#include "src/sdk/platform_events.h"

#include <atomic>

namespace zelvo {
namespace {

std::atomic<PlatformEventHandler> g_handler{nullptr};

}  // namespace

void SetPlatformEventHandler(PlatformEventHandler handler) {
  g_handler.store(handler);
}

void NotifyPlatformEvent(PlatformEventType type, const void* record) {
  // Loaded once, so the null check and the call see the same handler even if another thread
  // replaces it in between.
  const PlatformEventHandler handler = g_handler.load();
  if (handler != nullptr)
    handler(type, record);
}

}  // namespace zelvo
