#ifndef MODULES_AUDIO_DEVICE_INCLUDE_PULSE_QUERY_H_
#define MODULES_AUDIO_DEVICE_INCLUDE_PULSE_QUERY_H_

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace webrtc {

// A short-lived connection to the PulseAudio server for queries: runs its
// own main loop, on the calling thread, until the query's callback says it
// is done. Never starts a server.
class PulseQuery {
 public:
  PulseQuery();
  ~PulseQuery();
  PulseQuery(const PulseQuery&) = delete;
  PulseQuery& operator=(const PulseQuery&) = delete;

  bool ready() const { return ready_; }
  pa_context* context() { return context_; }

  // Iterates until |operation| finishes (and unrefs it); false on a broken
  // connection or a null operation.
  bool Wait(pa_operation* operation);

 private:
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_INCLUDE_PULSE_QUERY_H_
