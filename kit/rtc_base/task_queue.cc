/*
 * Implements task queues on top of rtc::Thread, one thread for each queue. A posted task is
 * wrapped in a QueueTask, which marks its queue as current for the calling thread while the task
 * runs, and TaskQueueBase::Current reads that mark. rtc::TaskQueue is the owning handle: it
 * forwards posts to the implementation and ends it through Delete.
 */
#include "rtc_base/task_queue.h"

#include "api/task_queue/default_task_queue_factory.h"
#include "rtc_base/checks.h"
#include "rtc_base/thread.h"

namespace webrtc {
namespace {

// The queue whose task this thread is running, or null outside a task. CurrentTaskQueueSetter is
// its only writer.
thread_local TaskQueueBase* g_current_queue = nullptr;

// A task queue running on an rtc::Thread of its own.
class ThreadTaskQueue final : public TaskQueueBase {
 public:
  explicit ThreadTaskQueue(const std::string& name) {
    thread_.SetName(name);
    thread_.Start();
  }

  // The order matters: Stop joins the thread so that no task is running, then Clear destroys the
  // waiting tasks while this object is still whole, and only then is it deleted. On its own thread
  // the join could not finish, hence the check.
  void Delete() override {
    RTC_CHECK(!IsCurrent()) << "a task queue cannot delete itself";
    thread_.Stop();
    thread_.Clear(nullptr);
    delete this;
  }

  void PostTask(std::unique_ptr<QueuedTask> task) override {
    thread_.PostTask(Wrap(std::move(task)));
  }

  void PostDelayedTask(std::unique_ptr<QueuedTask> task,
                       uint32_t milliseconds) override {
    thread_.PostDelayedTask(Wrap(std::move(task)), milliseconds);
  }

 private:
  // Runs the task with this queue marked current.
  class QueueTask : public QueuedTask {
   public:
    QueueTask(TaskQueueBase* queue, std::unique_ptr<QueuedTask> task)
        : queue_(queue), task_(std::move(task)) {}

   private:
    bool Run() override {
      // Declared before the task runs and is deleted, so the task's destructor also sees this
      // queue as current.
      CurrentTaskQueueSetter setter(queue_);
      // Ownership is given up before Run because a task that returns false has taken charge of its
      // own lifetime. Only true allows the delete.
      QueuedTask* task = task_.release();
      if (task->Run())
        delete task;
      // The wrapper itself is finished either way, so the thread may delete it.
      return true;
    }
    TaskQueueBase* const queue_;
    std::unique_ptr<QueuedTask> task_;
  };

  std::unique_ptr<QueuedTask> Wrap(std::unique_ptr<QueuedTask> task) {
    return std::make_unique<QueueTask>(this, std::move(task));
  }

  ~ThreadTaskQueue() override = default;

  rtc::Thread thread_;
};

class ThreadTaskQueueFactory final : public TaskQueueFactory {
 public:
  std::unique_ptr<TaskQueueBase, TaskQueueDeleter> CreateTaskQueue(
      const std::string& name,
      Priority priority) const override {
    return std::unique_ptr<TaskQueueBase, TaskQueueDeleter>(
        new ThreadTaskQueue(name));
  }
};

}  // namespace

TaskQueueBase* TaskQueueBase::Current() {
  return g_current_queue;
}

TaskQueueBase::CurrentTaskQueueSetter::CurrentTaskQueueSetter(
    TaskQueueBase* task_queue)
    : previous_(g_current_queue) {
  g_current_queue = task_queue;
}

// Restoring the earlier value rather than null lets setters nest.
TaskQueueBase::CurrentTaskQueueSetter::~CurrentTaskQueueSetter() {
  g_current_queue = previous_;
}

std::unique_ptr<TaskQueueFactory> CreateDefaultTaskQueueFactory() {
  return std::make_unique<ThreadTaskQueueFactory>();
}

}  // namespace webrtc

namespace rtc {

// The deleter is released along with the pointer, so the destructor must call Delete itself.
TaskQueue::TaskQueue(
    std::unique_ptr<webrtc::TaskQueueBase, webrtc::TaskQueueDeleter> queue)
    : impl_(queue.release()) {}

TaskQueue::TaskQueue(const std::string& name)
    : TaskQueue(webrtc::CreateDefaultTaskQueueFactory()->CreateTaskQueue(
          name,
          webrtc::TaskQueueFactory::Priority::NORMAL)) {}

TaskQueue::~TaskQueue() {
  // impl_ keeps its value while Delete waits, so a task still running can go on using this handle.
  impl_->Delete();
}

bool TaskQueue::IsCurrent() const {
  return impl_->IsCurrent();
}

void TaskQueue::PostTask(std::unique_ptr<webrtc::QueuedTask> task) {
  impl_->PostTask(std::move(task));
}

void TaskQueue::PostDelayedTask(std::unique_ptr<webrtc::QueuedTask> task,
                                uint32_t milliseconds) {
  impl_->PostDelayedTask(std::move(task), milliseconds);
}

}  // namespace rtc
