#ifndef RTC_BASE_EVENT_H_
#define RTC_BASE_EVENT_H_

#include <condition_variable>
#include <mutex>

namespace rtc {

// A signal that threads wait for. Auto-reset events release one waiter and
// clear themselves; manual-reset events stay set until Reset.
class Event {
 public:
  static constexpr int kForever = -1;

  Event() : Event(false, false) {}
  Event(bool manual_reset, bool initially_signaled);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits up to `give_up_after_ms` (kForever: no limit); true when signalled.
  bool Wait(int give_up_after_ms);

 private:
  const bool is_manual_reset_;
  std::mutex mutex_;
  std::condition_variable cond_;
  bool event_status_;
};

}  // namespace rtc

#endif  // RTC_BASE_EVENT_H_
