#ifndef SRC_QOS_QOS_ITEM_H_
#define SRC_QOS_QOS_ITEM_H_

#include <json/value.h>

#include <cstdint>
#include <string>

#include "src/qos/qos_event_id.h"

namespace zelvo {

// One telemetry item, shared between the reporter that makes it and the
// manager, which keeps it until the item has been written into a report.
struct QosItem {
  QosItem(std::string session_id, QosEventId event, int64_t timestamp);

  // The element of a report's "items": the four header keys, then every
  // field, so a field of the same name replaces a header key.
  Json::Value ToJson() const;

  // Fixes the item's report texts once it is complete, so that the reports
  // and cache-file writes it goes into only join texts.
  void Seal();
  // The item's element of a report in the compact form without the line
  // feed, as it is or with its secrets redacted.
  std::string ReportText(bool redacted) const;

  std::string session_id;
  int event_id = 0;
  std::string event_name;
  int64_t timestamp = 0;  // UTC milliseconds.
  bool urgent = false;
  Json::Value fields{Json::objectValue};  // Ordered by key.

 private:
  bool sealed_ = false;
  std::string text_;
  std::string redacted_text_;
};

}  // namespace zelvo

#endif  // SRC_QOS_QOS_ITEM_H_
