#ifndef RTC_BASE_THREAD_H_
#define RTC_BASE_THREAD_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/task_queue/queued_task.h"
#include "rtc_base/event.h"
#include "rtc_base/location.h"
#include "rtc_base/message_handler.h"

namespace rtc {

// A named thread that runs posted messages and tasks one at a time: first
// those due now in posting order, delayed ones when they fall due (in due
// order). The OS thread carries the name given with SetName.
class Thread {
 public:
  Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Stops the thread; messages not yet run are dropped.
  virtual ~Thread();

  // A thread that only runs messages (no socket server: this kit's network
  // I/O runs on its transports' own loops).
  static std::unique_ptr<Thread> Create();
  static std::unique_ptr<Thread> CreateWithSocketServer();
  // The rtc::Thread running the caller, or null on any other thread.
  static Thread* Current();

  // Before Start only.
  bool SetName(const std::string& name, const void* obj = nullptr);
  const std::string& name() const { return name_; }

  bool Start();
  // Asks the loop to end after the message it runs, then joins it.
  void Stop();
  void Quit();
  bool IsQuitting() const;
  bool IsCurrent() const;
  bool RunningForTest() const { return running_; }

  void Post(const Location& posted_from,
            MessageHandler* handler,
            uint32_t id = 0,
            MessageData* data = nullptr);
  void Post(MessageHandler* handler,
            uint32_t id = 0,
            MessageData* data = nullptr) {
    Post(Location(), handler, id, data);
  }
  void PostDelayed(const Location& posted_from,
                   int delay_ms,
                   MessageHandler* handler,
                   uint32_t id = 0,
                   MessageData* data = nullptr);
  void PostDelayed(int delay_ms,
                   MessageHandler* handler,
                   uint32_t id = 0,
                   MessageData* data = nullptr) {
    PostDelayed(Location(), delay_ms, handler, id, data);
  }

  // Removes pending messages of `handler` (every handler when null) with the
  // given id (every id for MQID_ANY); their data is deleted.
  void Clear(MessageHandler* handler, uint32_t id = MQID_ANY);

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

  // Runs `functor` on this thread and returns its result; blocks the caller
  // until done. Runs inline when called on this thread.
  template <class ReturnT, class FunctorT>
  ReturnT Invoke(const Location& posted_from, FunctorT&& functor) {
    if (IsCurrent())
      return functor();
    return InvokeBlocking<ReturnT>(std::forward<FunctorT>(functor));
  }
  template <class ReturnT, class FunctorT>
  ReturnT Invoke(FunctorT&& functor) {
    return Invoke<ReturnT>(Location(), std::forward<FunctorT>(functor));
  }

  // Wakes every thread so that delayed work is re-timed (test clocks).
  static void WakeAllForClockChange();
  // Removes `handler`'s messages from every thread (MessageHandler's
  // destructor).
  static void ClearFromAllThreads(MessageHandler* handler);

 private:
  struct Item {
    int64_t due_ms = 0;
    uint64_t sequence = 0;
    Message msg;
    std::unique_ptr<webrtc::QueuedTask> task;
  };

  template <class ReturnT, class FunctorT>
  typename std::enable_if<!std::is_void<ReturnT>::value, ReturnT>::type
  InvokeBlocking(FunctorT&& functor) {
    ReturnT result{};
    RunBlocking([&result, &functor] { result = functor(); });
    return result;
  }
  template <class ReturnT, class FunctorT>
  typename std::enable_if<std::is_void<ReturnT>::value, ReturnT>::type
  InvokeBlocking(FunctorT&& functor) {
    RunBlocking([&functor] { functor(); });
  }
  void RunBlocking(std::function<void()> work);

  void Enqueue(Item item, int delay_ms);
  void Run();
  bool NextItem(Item* item);
  void Dispatch(Item* item);
  void Wake();
  static void DeleteData(Item* item);

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> ready_;
  std::vector<Item> delayed_;  // A heap ordered by due time, then sequence.
  uint64_t next_sequence_ = 0;
  bool quitting_ = false;
  bool running_ = false;
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace rtc

#endif  // RTC_BASE_THREAD_H_
