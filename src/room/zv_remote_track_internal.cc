/*
 * Keeps the listener and subscription operations common to remote tracks on the track's record,
 * and reports each call to telemetry.
 */
#include "src/room/zv_remote_track_internal.h"

#include <mutex>

#include "src/room/track_api_report.h"

namespace zelvo {

ZVRemoteTrackInternal::ZVRemoteTrackInternal(RoomManager* room_manager)
    : ZVTrackInternal(room_manager) {}

ZVRemoteTrackInternal::~ZVRemoteTrackInternal() = default;

void ZVRemoteTrackInternal::SetTrackInfoChangedListener(
    ZVTrackInfoChangedListener* listener) {
  GetTrackInfo()->info_changed_listener = listener;
  Json::Value params = RemoteTrackParams(this);
  // Telemetry learns only whether a listener was given, not its address.
  params["valid_listener"] = listener != nullptr;
  ReportTrackApi("zelvo::ZVRemoteTrackInternal::SetTrackInfoChangedListener",
                 params);
}

bool ZVRemoteTrackInternal::IsSubscribed() {
  ReportTrackApi("zelvo::ZVRemoteTrackInternal::IsSubscribed",
                 RemoteTrackParams(this));
  // Locked after the report, so that the telemetry work does not run under the mutex.
  std::lock_guard<std::mutex> lock(shared_fields_mutex());
  return GetTrackInfo()->connected;
}

void ZVRemoteTrackInternal::ClearApplicationHooks() {
  GetTrackInfo()->info_changed_listener = nullptr;
}

}  // namespace zelvo
