/*
 * Runs posted work on whichever thread drives the loop. Posting methods queue under the mutex and
 * wake the waiter; Run, RunUntilIdle and RunUntil all fetch through TakeTask and call the task
 * after the lock is released, so a task may itself post or quit.
 */
#include "demo/core/task_loop.h"

#include <algorithm>

namespace zvdemo {

TaskLoop::Clock::time_point TaskLoop::Now() const {
  return Clock::now() + skipped_;
}

void TaskLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

void TaskLoop::PostDelayed(int delay_ms, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The due time is on the shifted clock of Now, which is why it is computed with the mutex
    // held.
    delayed_.push_back(
        {Now() + std::chrono::milliseconds(delay_ms), std::move(task)});
  }
  wake_.notify_all();
}

bool TaskLoop::quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  return quit_;
}

void TaskLoop::Quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

void TaskLoop::AdvanceTime(Clock::duration delay) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    skipped_ += delay;
  }
  wake_.notify_all();
}

bool TaskLoop::TakeTask(Clock::time_point deadline,
                        std::function<void()>* task) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // Immediate tasks go ahead of delayed ones that are already due.
    if (!tasks_.empty()) {
      *task = std::move(tasks_.front());
      tasks_.pop_front();
      return true;
    }
    // The earliest due delayed task, in posting order among equals.
    auto due = std::min_element(
        delayed_.begin(), delayed_.end(),
        [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    if (due != delayed_.end() && due->due <= Now()) {
      *task = std::move(due->task);
      delayed_.erase(due);
      return true;
    }
    // Tested only after both queues, so work that is due still runs after Quit.
    if (quit_ || Clock::now() >= deadline)
      return false;
    Clock::time_point wake_at = deadline;
    // Due times include the skipped time but the wait uses the real clock: with 10 s skipped, a
    // task due at 12 s is waited for until 2 s.
    if (due != delayed_.end())
      wake_at = std::min(wake_at, due->due - skipped_);
    wake_.wait_until(lock, wake_at);
  }
}

void TaskLoop::Run() {
  // A far but finite deadline: condition waits convert it between clocks.
  std::function<void()> task;
  while (TakeTask(Clock::now() + std::chrono::hours(24), &task) || !quit()) {
    if (task)
      task();
    // Releases what the task captured, and leaves nothing to run again if the next wait times out.
    task = nullptr;
  }
}

int TaskLoop::RunUntilIdle() {
  int count = 0;
  std::function<void()> task;
  // A deadline of now means TakeTask never blocks.
  while (TakeTask(Clock::now(), &task)) {
    task();
    ++count;
  }
  return count;
}

bool TaskLoop::RunUntil(const std::function<bool()>& done,
                        Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::function<void()> task;
  // `done` may also turn true on another thread, so it is looked at again
  // every few milliseconds while no task comes.
  constexpr auto kRecheck = std::chrono::milliseconds(5);
  while (!done()) {
    if (TakeTask(std::min(deadline, Clock::now() + kRecheck), &task))
      task();
    else if (Clock::now() >= deadline)
      return done();
  }
  return true;
}

}  // namespace zvdemo
