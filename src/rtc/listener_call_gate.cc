#include "src/rtc/listener_call_gate.h"

namespace zelvo {

void ListenerCallGate::Enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_.insert(std::this_thread::get_id());
}

void ListenerCallGate::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = running_.find(std::this_thread::get_id());
  if (it != running_.end())
    running_.erase(it);
  idle_.notify_all();
}

void ListenerCallGate::WaitIdle() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return running_.size() == running_.count(self); });
}

}  // namespace zelvo
