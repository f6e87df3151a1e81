#ifndef SRC_ROOM_PUBLISH_RESULT_FORWARDER_H_
#define SRC_ROOM_PUBLISH_RESULT_FORWARDER_H_

#include <mutex>
#include <string>

#include "src/room/call_listener.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

// What the publish manager reports a publish result to in place of the
// application's callback: it passes the result on to the callback of the
// latest Publish while the client that made that call lives. The publish
// manager keeps a bare pointer to its result listener; this object lives as
// long as the room manager, so that pointer never dangles, and the
// application's callback is checked on the engine queue where the result
// arrives. Set from the application's thread, called on "ZVSignalEngine".
class PublishResultForwarder : public ZVPublishResultCallback {
 public:
  void Set(const CallListener<ZVPublishResultCallback>& target);

  // ZVPublishResultCallback.
  void OnPublished() override;
  void OnPublishError(int error_code, const std::string& message) override;

 private:
  CallListener<ZVPublishResultCallback> target() const;

  mutable std::mutex mutex_;
  CallListener<ZVPublishResultCallback> target_;  // Guarded by mutex_.
};

}  // namespace zelvo

#endif  // SRC_ROOM_PUBLISH_RESULT_FORWARDER_H_
