#include "src/room/track_api_report.h"

#include "src/common/zv_track_internal.h"
#include "src/qos/qos_manager.h"

namespace zelvo {

Json::Value LocalTrackParams(const ZVTrackInternal* internal) {
  Json::Value params(Json::objectValue);
  if (internal)
    params["local_id"] = internal->GetTrackInfo()->local_id;
  return params;
}

Json::Value RemoteTrackParams(const ZVTrackInternal* internal) {
  Json::Value params(Json::objectValue);
  if (internal)
    params["track_id"] = internal->GetTrackInfo()->track_id;
  return params;
}

Json::Value WithValidTrack(Json::Value params, bool valid_track) {
  params["valid_track"] = valid_track;
  return params;
}

void ReportTrackApi(const std::string& api_name, const Json::Value& params) {
  QosManager::GetInstance().ReportAPIFiredWithParams(api_name, params);
}

Json::Value WithMembers(Json::Value params, const Json::Value& extra) {
  if (extra.isObject()) {
    for (const std::string& key : extra.getMemberNames())
      params[key] = extra[key];
  }
  return params;
}

namespace {

void ReportClosedWindow(const std::string& api_name,
                        Json::Value params,
                        const CallWindow::Closed& closed) {
  params["count"] = closed.count;
  params["duration_ms"] = Json::Int64(closed.duration_ms);
  ReportTrackApi(api_name, params);
}

}  // namespace

void CountCallInWindow(CallWindow* window,
                       const std::string& api_name,
                       const std::function<Json::Value()>& params) {
  CallWindow::Closed closed;
  if (window->Count(&closed))
    ReportClosedWindow(api_name, params(), closed);
}

void FlushCallWindow(CallWindow* window,
                     const std::string& api_name,
                     const Json::Value& params) {
  CallWindow::Closed closed;
  if (window->Flush(&closed))
    ReportClosedWindow(api_name, params, closed);
}

}  // namespace zelvo
