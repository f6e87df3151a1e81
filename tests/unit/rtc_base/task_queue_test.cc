/*
 * Checks the queue through tasks that write to the test's locals: order, thread identity, delays,
 * destruction and ownership. Tasks run on the queue's own thread, so most tests set an Event in
 * the last task and wait for it before reading results.
 */
#include "rtc_base/task_queue.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "api/task_queue/default_task_queue_factory.h"
#include "gtest/gtest.h"
#include "rtc_base/event.h"

namespace rtc {
namespace {

TEST(TaskQueueTest, RunsTasksFifoOnItsNamedThread) {
  TaskQueue queue("ZVSignalEngine");
  std::vector<int> order;
  std::string thread_name;
  Event done(false, false);
  for (int i = 0; i < 20; ++i)
    queue.PostTask([&order, i] { order.push_back(i); });
  // Posted last, so once it signals, the 20 pushes before it have finished.
  queue.PostTask([&] {
    // Linux limits thread names to 15 characters plus the terminator; the 14 of "ZVSignalEngine"
    // fit uncut.
    char name[16] = {0};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    thread_name = name;
    EXPECT_TRUE(queue.IsCurrent());
    done.Set();
  });
  ASSERT_TRUE(done.Wait(5000));
  EXPECT_FALSE(queue.IsCurrent());
  EXPECT_EQ(thread_name, "ZVSignalEngine");
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(order[i], i);
}

TEST(TaskQueueTest, DelayedTaskRunsAfterImmediateOnes) {
  TaskQueue queue("delayed");
  std::vector<int> order;
  Event done(false, false);
  queue.PostDelayedTask(
      [&] {
        order.push_back(2);
        done.Set();
      },
      30);
  // Posted second but due at once, so it runs ahead of the task waiting 30 ms.
  queue.PostTask([&] { order.push_back(1); });
  ASSERT_TRUE(done.Wait(5000));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(TaskQueueTest, DestroyWaitsForRunningTaskAndDropsTheRest) {
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto destroyed = std::make_shared<std::atomic<int>>(0);
  struct Counted {
    explicit Counted(std::shared_ptr<std::atomic<int>> c) : counter(c) {}
    // Moving leaves the source's counter null, so temporaries made while the closure travels into
    // the queue are not counted, and each task adds one when it is finally destroyed.
    Counted(Counted&& other) : counter(std::move(other.counter)) {}
    ~Counted() {
      if (counter)
        ++*counter;
    }
    std::shared_ptr<std::atomic<int>> counter;
  };
  Event started(false, false);
  {
    TaskQueue queue("dropper");
    queue.PostTask([&started, ran] {
      started.Set();
      // Long enough that the destructor has to wait for it.
      Event(false, false).Wait(50);
      ++*ran;
    });
    for (int i = 0; i < 5; ++i)
      queue.PostTask([ran, c = Counted(destroyed)] { ++*ran; });
    queue.PostDelayedTask([ran] { ++*ran; }, 60000);
    // Without this wait the destructor could come before the first task starts and drop that one
    // too, leaving ran at 0.
    started.Wait(Event::kForever);
  }
  EXPECT_EQ(ran->load(), 1);
  EXPECT_EQ(destroyed->load(), 5);  // Dropped tasks are freed, not leaked.
}

TEST(TaskQueueTest, MoveOnlyClosuresAndSelfOwnedTasks) {
  TaskQueue queue("moveonly");
  Event done(false, false);
  auto value = std::make_unique<int>(9);
  int seen = 0;
  queue.PostTask([v = std::move(value), &seen, &done] {
    seen = *v;
    done.Set();
  });
  ASSERT_TRUE(done.Wait(5000));
  EXPECT_EQ(seen, 9);

  // A task returning false keeps itself: the queue must not delete it.
  class KeepSelf : public webrtc::QueuedTask {
   public:
    explicit KeepSelf(Event* done) : done_(done) {}
    bool Run() override {
      done_->Set();
      return false;
    }
    Event* done_;
  };
  // The raw pointer is kept because the test has to delete the task itself once Run has returned
  // false.
  auto* task = new KeepSelf(&done);
  queue.PostTask(std::unique_ptr<webrtc::QueuedTask>(task));
  ASSERT_TRUE(done.Wait(5000));
  delete task;
}

TEST(TaskQueueTest, FactoryMakesIndependentQueues) {
  auto factory = webrtc::CreateDefaultTaskQueueFactory();
  auto a =
      factory->CreateTaskQueue("a", webrtc::TaskQueueFactory::Priority::NORMAL);
  auto b =
      factory->CreateTaskQueue("b", webrtc::TaskQueueFactory::Priority::NORMAL);
  Event done(false, false);
  webrtc::TaskQueueBase* seen = nullptr;
  webrtc::TaskQueueBase* b_ptr = b.get();
  a->PostTask(webrtc::ToQueuedTask([&] {
    // Posted to b from a's thread, so Current() must name the queue that runs the task, not the
    // one that posted it.
    b_ptr->PostTask(webrtc::ToQueuedTask([&] {
      seen = webrtc::TaskQueueBase::Current();
      done.Set();
    }));
  }));
  ASSERT_TRUE(done.Wait(5000));
  EXPECT_EQ(seen, b.get());
}

}  // namespace
}  // namespace rtc
