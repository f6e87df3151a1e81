/*
 * Runs real threads and checks posting order, delayed delivery, blocking calls, clearing and
 * shutdown. Tests that use handlers post to a Recorder, which stores ids and integer payloads
 * under a mutex because the worker writes while the test thread reads. Flush pushes an empty
 * blocking call through the same thread, so earlier work has run before the expectations look at
 * it. The shutdown and removal tests park the thread on an Event instead, to fix what is still
 * queued at the moment that matters.
 */
#include "rtc_base/thread.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/fake_clock.h"

namespace rtc {
namespace {

class Recorder : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(msg->message_id);
    // Posts without data leave values_ alone, so it can be shorter than ids_. The cast is
    // unchecked: payloads must be TypedMessageData<int>.
    if (msg->pdata)
      values_.push_back(
          static_cast<TypedMessageData<int>*>(msg->pdata)->data());
  }
  std::vector<uint32_t> ids() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }
  std::vector<int> values() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> ids_;
  std::vector<int> values_;
};

// Blocks until the thread has run an empty call. It does not wait for messages whose delay has not
// passed.
void Flush(Thread* thread) {
  thread->Invoke<void>([] {});
}

TEST(ThreadTest, RunsMessagesAndTasksInPostingOrder) {
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  Recorder recorder;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    // Messages and tasks alternate but land in separate lists, so the expectations compare the
    // order within each kind.
    thread->Post(RTC_FROM_HERE, &recorder, i,
                 new TypedMessageData<int>(i * 10));
    thread->PostTask([&order, i] { order.push_back(i); });
  }
  Flush(thread.get());
  EXPECT_EQ(recorder.ids(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(recorder.values(), (std::vector<int>{0, 10, 20, 30, 40}));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ThreadTest, DelayedPostsRunInDueOrder) {
  // Declared before the thread so that it outlives it and the delays count in fake time.
  ScopedFakeClock clock;
  auto thread = Thread::Create();
  thread->Start();
  Recorder recorder;
  thread->PostDelayed(RTC_FROM_HERE, 300, &recorder, 3);
  thread->PostDelayed(RTC_FROM_HERE, 100, &recorder, 1);
  thread->PostDelayed(RTC_FROM_HERE, 200, &recorder, 2);
  // Due at the same time as message 2 but posted later, so 22 must come second.
  thread->PostDelayed(RTC_FROM_HERE, 200, &recorder, 22);
  Flush(thread.get());
  EXPECT_TRUE(recorder.ids().empty());

  // Passes only the message due at 100 ms.
  clock.AdvanceTimeMs(150);
  Flush(thread.get());
  // The flush may overtake a just-woken delayed message; wait for it.
  for (int i = 0; i < 100 && recorder.ids().size() < 1; ++i)
    Flush(thread.get());
  EXPECT_EQ(recorder.ids(), (std::vector<uint32_t>{1}));

  clock.AdvanceTimeMs(1000);
  for (int i = 0; i < 100 && recorder.ids().size() < 4; ++i)
    Flush(thread.get());
  EXPECT_EQ(recorder.ids(), (std::vector<uint32_t>{1, 2, 22, 3}));
}

TEST(ThreadTest, InvokeReturnsValueAndRunsOnThread) {
  auto thread = Thread::Create();
  thread->SetName("InvokeTarget");
  thread->Start();
  EXPECT_FALSE(thread->IsCurrent());
  Thread* seen = nullptr;
  std::string os_name;
  // Capturing locals by reference works because Invoke returns only after the lambda has run.
  int value = thread->Invoke<int>(RTC_FROM_HERE, [&] {
    seen = Thread::Current();
    char name[16] = {0};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    os_name = name;
    return 42;
  });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(seen, thread.get());
  EXPECT_EQ(os_name, "InvokeTarget");
  // Invoke on the thread itself runs inline instead of deadlocking.
  EXPECT_EQ(thread->Invoke<int>(
                [&] { return thread->Invoke<int>([] { return 7; }); }),
            7);
}

TEST(ThreadTest, LongNamesAreCutToTheOsLimit) {
  auto thread = Thread::Create();
  thread->SetName("SignalSessionChecker");
  thread->Start();
  std::string os_name = thread->Invoke<std::string>([] {
    char name[16] = {0};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return std::string(name);
  });
  EXPECT_EQ(thread->name(), "SignalSessionChecker");
  // The first 15 of 20 characters: the 16-byte limit includes the terminator.
  EXPECT_EQ(os_name, "SignalSessionCh");
}

TEST(ThreadTest, DestroyedHandlerLosesItsPendingMessages) {
  auto thread = Thread::Create();
  thread->Start();
  Event release(true, false);
  // Parks the thread so that everything posted below is still queued when dropped is destroyed.
  thread->PostTask([&release] { release.Wait(Event::kForever); });
  Recorder kept;
  {
    Recorder dropped;
    thread->Post(RTC_FROM_HERE, &dropped, 1, new TypedMessageData<int>(1));
    thread->PostDelayed(RTC_FROM_HERE, 10, &dropped, 2);
    thread->Post(RTC_FROM_HERE, &kept, 3);
  }
  release.Set();
  Flush(thread.get());
  EXPECT_EQ(kept.ids(), (std::vector<uint32_t>{3}));
}

TEST(ThreadTest, ClearRemovesByHandlerAndId) {
  auto thread = Thread::Create();
  // The thread is not started yet, so nothing can be delivered before Clear runs.
  Recorder recorder;
  thread->Post(RTC_FROM_HERE, &recorder, 1);
  thread->Post(RTC_FROM_HERE, &recorder, 2);
  thread->PostDelayed(RTC_FROM_HERE, 5, &recorder, 2);
  thread->Clear(&recorder, 2);
  thread->Start();
  Flush(thread.get());
  EXPECT_EQ(recorder.ids(), (std::vector<uint32_t>{1}));
}

TEST(ThreadTest, StopJoinsAndDropsUnrunWork) {
  auto thread = Thread::Create();
  thread->Start();
  std::atomic<int> ran{0};
  Event running(true, false), release(true, false);
  thread->PostTask([&] {
    running.Set();
    release.Wait(Event::kForever);
    ++ran;
  });
  thread->PostTask([&] { ++ran; });
  // Without this wait, Quit could come before the first task starts, and ran would stay 0.
  running.Wait(Event::kForever);
  // Quit precedes the release so that the second task never starts; the release precedes Stop,
  // which joins and would otherwise wait forever.
  thread->Quit();
  release.Set();
  thread->Stop();
  EXPECT_EQ(ran.load(), 1);
  // Posts after Stop are dropped and their data freed (ASan checks).
  Recorder recorder;
  thread->Post(RTC_FROM_HERE, &recorder, 1, new TypedMessageData<int>(5));
  EXPECT_TRUE(recorder.ids().empty());
}

TEST(ThreadTest, InvokeOnStoppedThreadDoesNotHang) {
  auto thread = Thread::Create();
  // Never started: the work is dropped and the caller released.
  thread->Quit();
  bool ran = false;
  thread->Invoke<void>([&ran] { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace rtc
