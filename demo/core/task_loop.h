#ifndef DEMO_CORE_TASK_LOOP_H_
#define DEMO_CORE_TASK_LOOP_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "demo/core/ui_poster.h"

namespace zvdemo {

// A UiPoster for programs without a window system event loop (the headless
// client, and the tests): tasks run on the thread that calls Run or
// RunUntilIdle, in posting order; delayed tasks once their time has come.
class TaskLoop : public UiPoster {
 public:
  using Clock = std::chrono::steady_clock;

  void Post(std::function<void()> task) override;
  void PostDelayed(int delay_ms, std::function<void()> task) override;

  // Runs tasks until Quit.
  void Run();
  void Quit();
  // Runs what is due now, and what those tasks post, then returns the
  // number of tasks run.
  int RunUntilIdle();
  // Runs due tasks until `done` holds or `timeout` passes; true when `done`
  // held.
  bool RunUntil(const std::function<bool()>& done, Clock::duration timeout);
  // Delayed tasks run as if `delay` had passed already.
  void AdvanceTime(Clock::duration delay);

 private:
  struct Delayed {
    Clock::time_point due;
    std::function<void()> task;
  };
  // Takes one task that is due, waiting until `deadline` for one.
  bool TakeTask(Clock::time_point deadline, std::function<void()>* task);
  Clock::time_point Now() const;  // needs mutex_
  bool quit();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<Delayed> delayed_;
  Clock::duration skipped_{0};
  bool quit_ = false;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_TASK_LOOP_H_
