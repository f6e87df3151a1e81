#ifndef SRC_ROOM_CALL_LISTENER_H_
#define SRC_ROOM_CALL_LISTENER_H_

#include <atomic>
#include <memory>

namespace zelvo {

// The flag of the client that made a call: true while that client lives.
// Null for a caller that is not a client (it never goes away).
using CallerFlag = std::shared_ptr<const std::atomic<bool>>;

// A listener that the application handed to one call (a publish, a role
// change, a relay command), with the flag of the client that made the call.
// Answers read it on the engine queue right before they call it: once the
// client has cleared its flag and waited for the job running there, nothing
// calls the listener again.
template <typename Listener>
struct CallListener {
  Listener* listener = nullptr;
  CallerFlag caller;

  // The listener while its client lives; null once it is gone.
  Listener* live() const {
    return listener && (!caller || caller->load()) ? listener : nullptr;
  }
  explicit operator bool() const { return listener != nullptr; }
};

}  // namespace zelvo

#endif  // SRC_ROOM_CALL_LISTENER_H_
