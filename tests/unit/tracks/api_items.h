#ifndef TESTS_UNIT_TRACKS_API_ITEMS_H_
#define TESTS_UNIT_TRACKS_API_ITEMS_H_

#include <json/reader.h>
#include <json/value.h>

#include <sstream>
#include <string>
#include <vector>

#include "src/qos/qos_manager.h"

namespace zelvo {
namespace test {

// The "parameters" objects of the process telemetry's "APIFired" items named
// `api_name`, oldest first, whether they still wait for batching or already
// stand in a queued report (an item with no parameters gives a null value).
inline std::vector<Json::Value> ApiItems(const std::string& api_name) {
  QosManager& qos = QosManager::GetInstance();
  for (;;) {
    // Another thread's report may batch items between the two reads: take
    // the reads again until the unbatched items stood still around them.
    const QosManager::ItemList before = qos.UnbatchedItemsForTesting();
    const std::vector<std::string> reports = qos.QueuedReportsForTesting();
    const QosManager::ItemList after = qos.UnbatchedItemsForTesting();
    if (before.size() != after.size() ||
        (!before.empty() && before.front() != after.front())) {
      continue;
    }
    std::vector<Json::Value> found;
    auto take = [&](const Json::Value& fields) {
      if (fields["api_name"].asString() != api_name)
        return;
      const Json::Value& parameters = fields["parameters"];
      found.push_back(parameters.isArray() && parameters.size() == 1
                          ? parameters[0]
                          : Json::Value());
    };
    for (const std::string& report : reports) {
      Json::Value document;
      std::istringstream stream(report);
      if (!Json::parseFromStream(Json::CharReaderBuilder(), stream, &document,
                                 nullptr)) {
        continue;
      }
      for (const Json::Value& item : document["items"])
        take(item);
    }
    for (const auto& item : after)
      take(item->fields);
    return found;
  }
}

// The parameters of the items named `api_name` whose `key` is `value`.
inline std::vector<Json::Value> ApiItemsWith(const std::string& api_name,
                                             const std::string& key,
                                             const std::string& value) {
  std::vector<Json::Value> found;
  for (const Json::Value& params : ApiItems(api_name)) {
    if (params.isObject() && params[key].asString() == value)
      found.push_back(params);
  }
  return found;
}

// How many items named `api_name` came since the object was made (reports
// list their items in an order of their own, so which came is told by their
// contents, through ApiItemsWith).
class ApiItemCounter {
 public:
  explicit ApiItemCounter(std::string api_name)
      : api_name_(std::move(api_name)), start_(ApiItems(api_name_).size()) {}
  size_t Count() const { return ApiItems(api_name_).size() - start_; }

 private:
  const std::string api_name_;
  const size_t start_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_TRACKS_API_ITEMS_H_
