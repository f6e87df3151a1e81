/*
 * Passes a publish result to the callback last given to Set, or drops it when that is null or its
 * client is gone.
 */
#include "src/room/publish_result_forwarder.h"

namespace zelvo {

void PublishResultForwarder::Set(
    const CallListener<ZVPublishResultCallback>& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = target;
}

CallListener<ZVPublishResultCallback> PublishResultForwarder::target() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

void PublishResultForwarder::OnPublished() {
  // target() returns a copy and releases the mutex first, so the callback may lead to Set without
  // deadlock.
  if (ZVPublishResultCallback* callback = target().live())
    callback->OnPublished();
}

void PublishResultForwarder::OnPublishError(int error_code,
                                            const std::string& message) {
  if (ZVPublishResultCallback* callback = target().live())
    callback->OnPublishError(error_code, message);
}

}  // namespace zelvo
