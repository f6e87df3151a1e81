#ifndef API_TASK_QUEUE_QUEUED_TASK_H_
#define API_TASK_QUEUE_QUEUED_TASK_H_

#include <memory>
#include <utility>

namespace webrtc {

// A unit of work for a task queue or thread. Run() returns true when the
// queue should delete the task; false when the task has taken ownership of
// itself (for example by re-posting itself).
class QueuedTask {
 public:
  virtual ~QueuedTask() = default;
  virtual bool Run() = 0;
};

namespace internal {
template <typename Closure>
class ClosureTask : public QueuedTask {
 public:
  explicit ClosureTask(Closure&& closure)
      : closure_(std::forward<Closure>(closure)) {}

 private:
  bool Run() override {
    closure_();
    return true;
  }
  typename std::decay<Closure>::type closure_;
};
}  // namespace internal

template <typename Closure>
std::unique_ptr<QueuedTask> ToQueuedTask(Closure&& closure) {
  return std::make_unique<internal::ClosureTask<Closure>>(
      std::forward<Closure>(closure));
}

}  // namespace webrtc

#endif  // API_TASK_QUEUE_QUEUED_TASK_H_
