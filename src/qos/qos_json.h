#ifndef SRC_QOS_QOS_JSON_H_
#define SRC_QOS_QOS_JSON_H_

#include <json/value.h>

#include <cstdint>
#include <string>

namespace zelvo {

// The compact form every telemetry text uses: no white space, members sorted
// by key, one line feed at the end.
std::string WriteCompactJson(const Json::Value& value);

// A signed decimal text, as the endpoint expects times and reason codes.
inline Json::Value DecimalText(int64_t value) {
  return Json::Value(std::to_string(value));
}

}  // namespace zelvo

#endif  // SRC_QOS_QOS_JSON_H_
