#include "src/qos/qos_item.h"

#include <utility>

#include "src/qos/qos_json.h"
#include "src/qos/qos_redaction.h"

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

void QosItem::Seal() {
  Json::Value element = ToJson();
  text_ = WriteCompactJson(element);
  text_.pop_back();
  if (RedactSecrets(&element)) {
    redacted_text_ = WriteCompactJson(element);
    redacted_text_.pop_back();
  } else {
    redacted_text_ = text_;
  }
  sealed_ = true;
}

std::string QosItem::ReportText(bool redacted) const {
  if (sealed_)
    return redacted ? redacted_text_ : text_;
  Json::Value element = ToJson();
  if (redacted)
    RedactSecrets(&element);
  std::string text = WriteCompactJson(element);
  text.pop_back();
  return text;
}

}  // namespace zelvo
