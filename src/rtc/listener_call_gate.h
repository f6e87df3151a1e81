#ifndef SRC_RTC_LISTENER_CALL_GATE_H_
#define SRC_RTC_LISTENER_CALL_GATE_H_

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace zelvo {

// Lets a sink call an application listener without holding a lock, while the
// code that replaces the listener still knows when the old one is no longer
// in use: the caller brackets each listener call with Enter and Leave, and
// WaitIdle returns once every call running on other threads has left. A call
// on the waiting thread itself (a listener that replaces itself) is not
// waited for.
class ListenerCallGate {
 public:
  void Enter();
  void Leave();
  void WaitIdle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::multiset<std::thread::id> running_;
};

// Leaves the gate at the end of the scope of a call that has entered it
// (under the caller's own lock, see VideoSink::OnFrame).
class ListenerCallExit {
 public:
  explicit ListenerCallExit(ListenerCallGate* gate) : gate_(gate) {}
  ~ListenerCallExit() { gate_->Leave(); }
  ListenerCallExit(const ListenerCallExit&) = delete;
  ListenerCallExit& operator=(const ListenerCallExit&) = delete;

 private:
  ListenerCallGate* const gate_;
};

}  // namespace zelvo

#endif  // SRC_RTC_LISTENER_CALL_GATE_H_
