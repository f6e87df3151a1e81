#include "modules/audio_device/include/pulse_query.h"

#include <pulse/mainloop.h>
#include <pulse/pulseaudio.h>

namespace webrtc {

PulseQuery::PulseQuery() : loop_(pa_mainloop_new()) {
  if (loop_ == nullptr)
    return;
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "ZVRTCStreaming");
  if (context_ == nullptr ||
      pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
          0) {
    return;
  }
  while (true) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) {
      ready_ = true;
      return;
    }
    if (!PA_CONTEXT_IS_GOOD(state))
      return;
    if (pa_mainloop_iterate(loop_, 1, nullptr) < 0)
      return;
  }
}

PulseQuery::~PulseQuery() {
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr)
    pa_mainloop_free(loop_);
}

bool PulseQuery::Wait(pa_operation* operation) {
  if (operation == nullptr)
    return false;
  bool ok = true;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
      ok = false;
      break;
    }
  }
  pa_operation_unref(operation);
  return ok;
}

}  // namespace webrtc
