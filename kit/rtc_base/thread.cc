/*
 * Runs messages and tasks on a thread of its own. Posts from any thread go through Enqueue into a
 * ready queue or a heap of delayed items, both guarded by mutex_; the loop in Run takes them out
 * with NextItem and executes them with Dispatch outside that lock. Quit ends the loop and makes
 * later posts drop their item, while Stop also joins the thread. A process-wide registry of live
 * threads lets a destroyed MessageHandler remove its pending messages everywhere and lets a clock
 * change wake every loop.
 */
#include "rtc_base/thread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "rtc_base/checks.h"
#include "rtc_base/time_utils.h"

namespace rtc {
namespace {

// Every live Thread, so that destroyed handlers and clock changes reach them.
// Recursive: dropping a message may destroy a handler, which clears again.
std::recursive_mutex& RegistryLock() {
  // Allocated once and not destroyed, so threads and handlers that outlive static destruction can
  // still use it; the registry set below is kept the same way.
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}

std::set<Thread*>& Registry() {
  static std::set<Thread*>* threads = new std::set<Thread*>();
  return *threads;
}

thread_local Thread* g_current_thread = nullptr;

// Longest single wait, so that a replaced clock is seen even without a wake.
constexpr int64_t kMaxWaitMs = 1000;

// The standard heap functions keep the largest element in front, so "larger" here means later,
// which puts the earliest item first. With two items due at 50, sequence 7 compares as later than
// sequence 4, so 4 runs first.
template <typename ItemT>
bool LaterDue(const ItemT& a, const ItemT& b) {
  if (a.due_ms != b.due_ms)
    return a.due_ms > b.due_ms;
  return a.sequence > b.sequence;
}

// Runs blocking work for Invoke and wakes the caller, also when the thread
// drops it unrun.
class BlockingTask : public webrtc::QueuedTask {
 public:
  BlockingTask(std::function<void()> work, std::shared_ptr<Event> done)
      : work_(std::move(work)), done_(std::move(done)) {}
  // Signalling from the destructor covers both ways out: Dispatch deletes the task after it ran,
  // and Clear or a refused post deletes it unrun.
  ~BlockingTask() override { done_->Set(); }

 private:
  bool Run() override {
    work_();
    return true;
  }
  std::function<void()> work_;
  std::shared_ptr<Event> done_;
};

}  // namespace

// Runs for every handler, so that messages still waiting for it are not dispatched to a dead
// object.
MessageHandler::~MessageHandler() {
  Thread::ClearFromAllThreads(this);
}

Thread::Thread() {
  std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  Registry().insert(this);
}

// The thread is joined first, then leaves the registry so that other threads no longer reach it,
// and last drops what is still queued.
Thread::~Thread() {
  Stop();
  {
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    Registry().erase(this);
  }
  Clear(nullptr);
}

std::unique_ptr<Thread> Thread::Create() {
  return std::make_unique<Thread>();
}

std::unique_ptr<Thread> Thread::CreateWithSocketServer() {
  return std::make_unique<Thread>();
}

Thread* Thread::Current() {
  return g_current_thread;
}

bool Thread::SetName(const std::string& name, const void* obj) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Run reads name_ without the lock, which relies on the name staying fixed while running_ is
  // set.
  if (running_)
    return false;
  name_ = name;
  return true;
}

// Returns false while running_ is set, and only Stop resets that. A loop ended by Quit alone
// therefore needs a Stop before it can start again.
bool Thread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_)
    return false;
  quitting_ = false;
  running_ = true;
  // mutex_ is still held here, so the new loop cannot take its first item until Start has filled
  // in its fields.
  thread_ = std::thread([this] { Run(); });
  thread_id_ = thread_.get_id();
  return true;
}

void Thread::Quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  quitting_ = true;
  wake_.notify_all();
}

void Thread::Stop() {
  RTC_CHECK(!IsCurrent()) << "a thread cannot join itself";
  Quit();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handle is moved out under the lock but joined without it, since the loop needs mutex_ to
    // notice quitting_. A second Stop, such as the destructor's, finds an empty handle and skips
    // the join.
    thread = std::move(thread_);
  }
  if (thread.joinable())
    thread.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  thread_id_ = std::thread::id();
}

bool Thread::IsQuitting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return quitting_;
}

bool Thread::IsCurrent() const {
  return g_current_thread == this;
}

// The handler must not be null, because Dispatch calls through it. The thread takes ownership of
// data.
void Thread::Post(const Location& posted_from,
                  MessageHandler* handler,
                  uint32_t id,
                  MessageData* data) {
  PostDelayed(posted_from, 0, handler, id, data);
}

void Thread::PostDelayed(const Location& posted_from,
                         int delay_ms,
                         MessageHandler* handler,
                         uint32_t id,
                         MessageData* data) {
  Item item;
  item.msg.phandler = handler;
  item.msg.message_id = id;
  item.msg.pdata = data;
  item.msg.posted_from = posted_from;
  Enqueue(std::move(item), delay_ms);
}

void Thread::PostTask(std::unique_ptr<webrtc::QueuedTask> task) {
  Item item;
  item.task = std::move(task);
  Enqueue(std::move(item), 0);
}

void Thread::PostDelayedTask(std::unique_ptr<webrtc::QueuedTask> task,
                             uint32_t milliseconds) {
  Item item;
  item.task = std::move(task);
  Enqueue(std::move(item), static_cast<int>(milliseconds));
}

void Thread::Enqueue(Item item, int delay_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quitting_) {
    DeleteData(&item);
    return;
  }
  item.sequence = next_sequence_++;
  // Zero and negative delays count as due now and keep plain posting order.
  if (delay_ms <= 0) {
    ready_.push_back(std::move(item));
  } else {
    item.due_ms = TimeMillis() + delay_ms;
    delayed_.push_back(std::move(item));
    std::push_heap(delayed_.begin(), delayed_.end(),
                   [](const Item& a, const Item& b) { return LaterDue(a, b); });
  }
  wake_.notify_all();
}

void Thread::Clear(MessageHandler* handler, uint32_t id) {
  std::vector<Item> removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A task has no handler or id to compare, so only a null handler removes it.
    auto matches = [handler, id](const Item& item) {
      if (item.task)
        return handler == nullptr;
      return (handler == nullptr || item.msg.phandler == handler) &&
             (id == MQID_ANY || item.msg.message_id == id);
    };
    for (auto it = ready_.begin(); it != ready_.end();) {
      if (matches(*it)) {
        removed.push_back(std::move(*it));
        it = ready_.erase(it);
      } else {
        ++it;
      }
    }
    auto keep_end = std::partition(delayed_.begin(), delayed_.end(),
                                   [&](const Item& i) { return !matches(i); });
    for (auto it = keep_end; it != delayed_.end(); ++it)
      removed.push_back(std::move(*it));
    delayed_.erase(keep_end, delayed_.end());
    // Partitioning disturbs the heap order that NextItem depends on, so the heap is rebuilt from
    // the items that stay.
    std::make_heap(delayed_.begin(), delayed_.end(),
                   [](const Item& a, const Item& b) { return LaterDue(a, b); });
  }
  // Outside the lock: a dropped task's destructor may post again.
  for (Item& item : removed)
    DeleteData(&item);
}

// Blocks until the task is destroyed, whether or not it ran; if it was dropped, Invoke returns a
// value-initialized result. The event is shared because the caller may wake and return while Set
// is still finishing on the other thread.
void Thread::RunBlocking(std::function<void()> work) {
  auto done = std::make_shared<Event>(false, false);
  PostTask(std::make_unique<BlockingTask>(std::move(work), done));
  done->Wait(Event::kForever);
}

void Thread::Run() {
  g_current_thread = this;
  if (!name_.empty())
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  Item item;
  while (NextItem(&item)) {
    Dispatch(&item);
    item = Item();
  }
  g_current_thread = nullptr;
}

// Blocks until an item is due and returns false once quitting, even if items are still queued. An
// item that falls due goes behind those already ready.
bool Thread::NextItem(Item* item) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto later = [](const Item& a, const Item& b) { return LaterDue(a, b); };
  while (!quitting_) {
    const int64_t now = TimeMillis();
    // Delayed items that fell due join the ready queue in due order.
    while (!delayed_.empty() && delayed_.front().due_ms <= now) {
      // pop_heap moves the earliest item to the back of the vector, where it can be taken out.
      std::pop_heap(delayed_.begin(), delayed_.end(), later);
      ready_.push_back(std::move(delayed_.back()));
      delayed_.pop_back();
    }
    if (!ready_.empty()) {
      *item = std::move(ready_.front());
      ready_.pop_front();
      return true;
    }
    int64_t wait_ms = kMaxWaitMs;
    if (!delayed_.empty())
      wait_ms = std::min(wait_ms, delayed_.front().due_ms - now);
    // The wait releases mutex_, and every wake leads to a fresh look at the clock and the queues.
    // An item due in 2500 ms is waited for in steps of about 1000, 1000 and 500 ms unless
    // something wakes the loop.
    wake_.wait_for(lock, std::chrono::milliseconds(wait_ms));
  }
  return false;
}

void Thread::Dispatch(Item* item) {
  if (item->task) {
    // A task whose Run returns false keeps ownership of itself and must not be deleted here.
    webrtc::QueuedTask* task = item->task.release();
    if (task->Run())
      delete task;
    return;
  }
  item->msg.phandler->OnMessage(&item->msg);
  // The data is deleted after the handler returns, so a handler that wants to keep it must set
  // pdata to null in the message.
  delete item->msg.pdata;
  item->msg.pdata = nullptr;
}

void Thread::DeleteData(Item* item) {
  delete item->msg.pdata;
  item->msg.pdata = nullptr;
  item->task.reset();
}

void Thread::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_.notify_all();
}

void Thread::WakeAllForClockChange() {
  std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  for (Thread* thread : Registry())
    thread->Wake();
}

// Holds the registry lock throughout, so no thread can finish unregistering, and so be destroyed,
// while its queues are searched.
void Thread::ClearFromAllThreads(MessageHandler* handler) {
  std::lock_guard<std::recursive_mutex> lock(RegistryLock());
  for (Thread* thread : Registry())
    thread->Clear(handler);
}

}  // namespace rtc
