#ifndef SRC_ROOM_CALL_WINDOW_H_
#define SRC_ROOM_CALL_WINDOW_H_

#include <cstdint>
#include <mutex>

namespace zelvo {

// Counts the calls of a frequent track operation so that its telemetry item
// goes out once per 60-second window, with the number of calls, instead of
// once per call. A window opens with its first call and closes only with the
// first call 60000 ms or more after that (counted in it) or when the owner
// flushes it; never by a timer. The calls may come from several threads.
class CallWindow {
 public:
  static constexpr int64_t kWindowMs = 60000;

  struct Closed {
    int count = 0;
    int64_t duration_ms = 0;
  };

  // Counts one call. True when this call closed the window; `closed` then
  // holds its count and span (now - start), and the next call opens a new
  // window.
  bool Count(Closed* closed);
  // True when the window holds calls: `closed` gets their count and the span
  // up to the last call, and the window is reset.
  bool Flush(Closed* closed);

 private:
  std::mutex mutex_;
  int64_t start_ms_ = 0;  // 0: no open window
  int64_t last_call_ms_ = 0;
  int count_ = 0;
};

}  // namespace zelvo

#endif  // SRC_ROOM_CALL_WINDOW_H_
