/*
 * Implements a waitable flag: the mutex guards event_status_, and Wait sleeps on the condition
 * variable until Set raises the flag or the time runs out.
 */
#include "rtc_base/event.h"

#include <chrono>

namespace rtc {

Event::Event(bool manual_reset, bool initially_signaled)
    : is_manual_reset_(manual_reset), event_status_(initially_signaled) {}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  event_status_ = true;
  if (is_manual_reset_)
    cond_.notify_all();
  else
    cond_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  event_status_ = false;
}

bool Event::Wait(int give_up_after_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto signalled = [this] { return event_status_; };
  if (give_up_after_ms == kForever) {
    cond_.wait(lock, signalled);
  } else if (!cond_.wait_for(lock, std::chrono::milliseconds(give_up_after_ms),
                             signalled)) {
    return false;
  }
  // Clearing the flag under the lock that saw it set lets only one auto-reset waiter through.
  if (!is_manual_reset_)
    event_status_ = false;
  return true;
}

}  // namespace rtc
