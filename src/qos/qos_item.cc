#include "src/qos/qos_item.h"

#include <utility>

namespace zelvo {

QosItem::QosItem(std::string session_id, QosEventId event, int64_t timestamp)
    : session_id(std::move(session_id)),
      event_id(static_cast<int>(event)),
      event_name(QosEventName(event)),
      timestamp(timestamp) {}

Json::Value QosItem::ToJson() const {
  Json::Value element(Json::objectValue);
  element["session_id"] = session_id;
  element["event_id"] = static_cast<Json::UInt>(event_id);
  element["event_name"] = event_name;
  element["timestamp"] = static_cast<Json::Int64>(timestamp);
  for (const std::string& key : fields.getMemberNames())
    element[key] = fields[key];
  return element;
}

}  // namespace zelvo
