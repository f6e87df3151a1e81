/*
 * Keeps a call tally under one mutex; both methods hand out the totals and zero the fields, so the
 * next Count starts afresh.
 */
#include "src/room/call_window.h"

#include "rtc_base/time_utils.h"

namespace zelvo {

bool CallWindow::Count(Closed* closed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (start_ms_ == 0)
    start_ms_ = rtc::TimeMillis();
  ++count_;
  const int64_t now = rtc::TimeMillis();
  // With a start of 1000, a call at 60999 stays inside and one at 61000 closes the window.
  if (now - start_ms_ < kWindowMs) {
    last_call_ms_ = now;
    return false;
  }
  closed->count = count_;
  closed->duration_ms = now - start_ms_;
  start_ms_ = 0;
  last_call_ms_ = 0;
  count_ = 0;
  return true;
}

bool CallWindow::Flush(Closed* closed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ <= 0)
    return false;
  closed->count = count_;
  closed->duration_ms = last_call_ms_ - start_ms_;
  start_ms_ = 0;
  last_call_ms_ = 0;
  count_ = 0;
  return true;
}

}  // namespace zelvo
