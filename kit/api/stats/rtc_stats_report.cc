/*
 * Builds and fills a report that owns its statistics objects in a map keyed by their ids, and
 * writes them out as one JSON array.
 */
#include "api/stats/rtc_stats_report.h"

#include <utility>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<RTCStatsReport> RTCStatsReport::Create(
    int64_t timestamp_us) {
  return new rtc::RefCountedObject<RTCStatsReport>(timestamp_us);
}

RTCStatsReport::RTCStatsReport(int64_t timestamp_us)
    : timestamp_us_(timestamp_us) {}

RTCStatsReport::~RTCStatsReport() = default;

bool RTCStatsReport::AddStats(std::unique_ptr<const RTCStats> stats) {
  if (!stats)
    return false;
  // The key is copied out first, so it does not depend on the object being handed over in the same
  // call.
  const std::string id = stats->id();
  // On a duplicate id the object stored first stays and the new one is destroyed.
  return stats_.emplace(id, std::move(stats)).second;
}

const RTCStats* RTCStatsReport::Get(const std::string& id) const {
  auto it = stats_.find(id);
  return it == stats_.end() ? nullptr : it->second.get();
}

std::string RTCStatsReport::ToJson() const {
  std::string json = "[";
  bool first = true;
  for (const auto& entry : stats_) {
    if (!first)
      json += ',';
    first = false;
    json += entry.second->ToJson();
  }
  json += ']';
  return json;
}

}  // namespace webrtc
