#ifndef RTC_BASE_TASK_QUEUE_H_
#define RTC_BASE_TASK_QUEUE_H_

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "api/task_queue/queued_task.h"
#include "api/task_queue/task_queue_base.h"

namespace rtc {

// Owns a named FIFO task queue. Destroying it waits for a running task and
// drops the tasks not yet run; it must not be destroyed from its own thread.
class TaskQueue {
 public:
  explicit TaskQueue(
      std::unique_ptr<webrtc::TaskQueueBase, webrtc::TaskQueueDeleter> queue);
  // A queue made by the default factory, with normal priority.
  explicit TaskQueue(const std::string& name);
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;
  ~TaskQueue();

  bool IsCurrent() const;
  webrtc::TaskQueueBase* Get() { return impl_; }

  void PostTask(std::unique_ptr<webrtc::QueuedTask> task);
  void PostDelayedTask(std::unique_ptr<webrtc::QueuedTask> task,
                       uint32_t milliseconds);
  template <class Closure,
            typename std::enable_if<!std::is_convertible<
                Closure,
                std::unique_ptr<webrtc::QueuedTask>>::value>::type* = nullptr>
  void PostTask(Closure&& closure) {
    PostTask(webrtc::ToQueuedTask(std::forward<Closure>(closure)));
  }
  template <class Closure,
            typename std::enable_if<!std::is_convertible<
                Closure,
                std::unique_ptr<webrtc::QueuedTask>>::value>::type* = nullptr>
  void PostDelayedTask(Closure&& closure, uint32_t milliseconds) {
    PostDelayedTask(webrtc::ToQueuedTask(std::forward<Closure>(closure)),
                    milliseconds);
  }

 private:
  webrtc::TaskQueueBase* const impl_;
};

}  // namespace rtc

#endif  // RTC_BASE_TASK_QUEUE_H_
