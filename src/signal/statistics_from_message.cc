#include "src/signal/statistics_from_message.h"

#include <json/json.h>

#include <cmath>

#include "src/common/json_parse.h"
#include "src/signal/json_fields.h"

namespace zelvo {

std::string StatisticsFromMessage::Serialize() {
  Json::Value inner(Json::objectValue);
  inner["networkGrade"] = networkGrade;
  Json::Value tracks(Json::nullValue);
  for (const TrackQos& qos : tracks_qos) {
    Json::Value entry(Json::objectValue);
    entry["track"] = qos.track;
    entry["kind"] = qos.kind;
    entry["lostRate"] = qos.lostRate;
    entry["rtt"] = static_cast<Json::Int64>(qos.rtt);
    tracks.append(entry);
  }
  inner["tracks_qos"] = tracks;
  Json::Value outer(Json::objectValue);
  outer["qos"] = JsonStyled(inner);
  return JsonCompact(outer);
}

void StatisticsFromMessage::Deserialize(const Json::Value& element) {
  playerid = JsonText(element, "playerid");
  Json::Value parsed;
  if (!ParseJson(JsonText(element, "qos"), &parsed))
    return;
  networkGrade = JsonInt(parsed, "networkGrade");
  const Json::Value& tracks = JsonMember(parsed, "tracks_qos");
  if (!tracks.isArray())
    return;
  for (const Json::Value& entry : tracks) {
    TrackQos qos;
    qos.track = JsonText(entry, "track");
    qos.kind = JsonText(entry, "kind");
    double lost = JsonDouble(entry, "lostRate");
    qos.lostRate = std::isfinite(lost) && std::fabs(lost) < 2e9
                       ? static_cast<int>(std::trunc(lost))
                       : 0;
    qos.rtt = JsonInt(entry, "rtt");
    tracks_qos.push_back(qos);
  }
}

}  // namespace zelvo
