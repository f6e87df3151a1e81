#ifndef SRC_ROOM_TRACK_API_REPORT_H_
#define SRC_ROOM_TRACK_API_REPORT_H_

#include <json/value.h>

#include <functional>
#include <string>

#include "src/room/call_window.h"

namespace zelvo {

class ZVTrackInternal;

// The "APIFired" items of the track operations.

// {"local_id": the record's local id}, or {} without an internal.
Json::Value LocalTrackParams(const ZVTrackInternal* internal);
// {"track_id": the record's track id}, or {} without an internal.
Json::Value RemoteTrackParams(const ZVTrackInternal* internal);
// `params` plus "valid_track" (whether there is an internal).
Json::Value WithValidTrack(Json::Value params, bool valid_track);

// `params` plus every member of `extra`.
Json::Value WithMembers(Json::Value params, const Json::Value& extra);

void ReportTrackApi(const std::string& api_name, const Json::Value& params);

// Counts one call in `window`; when the call closes it, reports `api_name`
// with `params`() plus "count" and "duration_ms".
void CountCallInWindow(CallWindow* window,
                       const std::string& api_name,
                       const std::function<Json::Value()>& params);
// Reports what `window` holds, if anything, the same way, and resets it.
void FlushCallWindow(CallWindow* window,
                     const std::string& api_name,
                     const Json::Value& params);

}  // namespace zelvo

#endif  // SRC_ROOM_TRACK_API_REPORT_H_
