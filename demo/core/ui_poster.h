#ifndef DEMO_CORE_UI_POSTER_H_
#define DEMO_CORE_UI_POSTER_H_

#include <functional>

namespace zvdemo {

// Queues work for the UI thread. Post never waits for the UI thread, so the
// library's threads and the demo's workers can hand results over at any
// time, also while the UI thread is joining them. Tasks posted after the
// owner of the poster has gone are dropped.
class UiPoster {
 public:
  virtual ~UiPoster() = default;
  // Safe from any thread.
  virtual void Post(std::function<void()> task) = 0;
  // UI thread only: runs `task` on the UI thread after `delay_ms`.
  virtual void PostDelayed(int delay_ms, std::function<void()> task) = 0;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_UI_POSTER_H_
