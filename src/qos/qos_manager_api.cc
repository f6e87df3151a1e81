// The "APIFired" records of the public operations.

#include <utility>

#include "src/qos/qos_manager.h"

namespace zelvo {

void QosManager::ReportAPIFiredItem(const std::string& api_name,
                                    Json::Value parameters) {
  auto item = NewItem(QosEventId::kAPIFired);
  item->fields["api_name"] = api_name;
  if (!parameters.isNull())
    item->fields["parameters"] = std::move(parameters);
  HandleReport(std::move(item));
}

void QosManager::ReportAPIFired(const std::string& api_name) {
  ReportAPIFiredItem(api_name, Json::Value());
}

void QosManager::ReportAPIFiredWithParams(const std::string& api_name,
                                          const Json::Value& params) {
  Json::Value parameters(Json::arrayValue);
  parameters.append(params);
  ReportAPIFiredItem(api_name, std::move(parameters));
}

}  // namespace zelvo
