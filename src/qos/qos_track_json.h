#ifndef SRC_QOS_QOS_TRACK_JSON_H_
#define SRC_QOS_QOS_TRACK_JSON_H_

#include <json/value.h>

#include <list>

namespace zelvo {

struct ZVTrackInfo;
struct ZVTrackStatistics;

// The JSON forms in which telemetry reports track records. Each reads the
// record given and keeps nothing.

// A local track of a publish result, or of Publish and UnPublish.
Json::Value LocalTrackToJson(const ZVTrackInfo& track);
// A track of a subscribe result.
Json::Value SubscribedTrackToJson(const ZVTrackInfo& track);
// A remote track of Subscribe and UnSubscribe.
Json::Value RemoteTrackToJson(const ZVTrackInfo& track);
// The "track_stats" element of a MediaStatistics item for one statistics
// block of `track`.
Json::Value TrackStatsToJson(const ZVTrackInfo& track,
                             const ZVTrackStatistics& stats);

// One element per non-null record, by `to_json`; null for an empty list.
Json::Value TrackListToJson(const std::list<ZVTrackInfo*>& tracks,
                            Json::Value (*to_json)(const ZVTrackInfo&));

}  // namespace zelvo

#endif  // SRC_QOS_QOS_TRACK_JSON_H_
