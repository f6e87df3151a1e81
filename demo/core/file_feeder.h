#ifndef DEMO_CORE_FILE_FEEDER_H_
#define DEMO_CORE_FILE_FEEDER_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zvdemo {

// Reads a raw media file in fixed units on a thread of its own and hands
// each unit to a push function, looping at the end of the file:
// - kYuv: one I420 frame of 426 x 240, then a 33 ms pause (not paced by the
//   clock, so at most about 30 frames per second); the timestamp is the
//   time since the start in microseconds;
// - kPcm: 20 ms of 44.1 kHz stereo, paced by the clock so that it delivers
//   20 ms of audio per 20 ms; a short last chunk is dropped.
// Start, Stop and the destructor are called from one thread (the UI thread);
// Stop returns once the thread has ended, so the push target may go away
// right after it.
class FileFeeder {
 public:
  enum class Kind { kYuv, kPcm };
  using Push =
      std::function<void(const uint8_t* data, size_t size, int64_t time_us)>;

  explicit FileFeeder(Kind kind);
  ~FileFeeder();
  FileFeeder(const FileFeeder&) = delete;
  FileFeeder& operator=(const FileFeeder&) = delete;

  // Stops a running feeder, then starts afresh at the start of `path`.
  // `on_open_failure` runs on the feeder thread when the file cannot be
  // opened; the feeder then ends.
  void Start(const std::string& path,
             Push push,
             std::function<void()> on_open_failure);
  // Asks the thread to end without waiting for it.
  void RequestStop();
  // Asks and waits.
  void Stop();
  bool joinable() const { return thread_.joinable(); }

 private:
  void Run(const std::string& path,
           const Push& push,
           const std::function<void()>& on_open_failure);
  void RunYuv(std::FILE* file, const Push& push);
  void RunPcm(std::FILE* file, const Push& push);
  // Waits up to `ms`; true when a stop was asked for.
  bool WaitStop(int ms);

  const Kind kind_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_FILE_FEEDER_H_
