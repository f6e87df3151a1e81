/*
 * Reads members of parsed JSON with fixed fallbacks in place of exceptions. The typed readers
 * fetch the value through JsonMember, which turns a missing member into a shared null, and then
 * test its type before converting; the two integer readers share AsInt64. The writers at the end
 * turn a value back into text.
 */
#include "src/signal/json_fields.h"

#include <json/json.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace zelvo {

namespace {

// Casting a double outside the int64_t range is undefined, so the bounds stay slightly inside it;
// isfinite refuses NaN and infinities.
bool FitsInt64(double value) {
  return std::isfinite(value) && value >= -9.2e18 && value <= 9.2e18;
}

int64_t AsInt64(const Json::Value& value) {
  if (value.isBool())
    return value.asBool() ? 1 : 0;
  if (value.isInt64())
    return value.asInt64();
  if (value.isUInt64())
    return static_cast<int64_t>(value.asUInt64());
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (value.isDouble() && FitsInt64(value.asDouble()))
    return static_cast<int64_t>(value.asDouble());
  return 0;
}

}  // namespace

const Json::Value& JsonMember(const Json::Value& object, const char* key) {
  // Static, so the returned reference stays valid after the call. A found member lives only as
  // long as `object`.
  static const Json::Value kNull;
  if (!object.isObject())
    return kNull;
  const Json::Value* member = object.find(key, key + strlen(key));
  return member ? *member : kNull;
}

std::string JsonText(const Json::Value& object, const char* key) {
  const Json::Value& value = JsonMember(object, key);
  if (value.isString())
    return value.asString();
  if (value.isBool())
    return value.asBool() ? "true" : "false";
  // Whole-number doubles count as integral, so 3.0 reads as "3"; fractions go on to the isDouble
  // branch.
  if (value.isIntegral())
    return value.isInt64() ? std::to_string(value.asInt64())
                           : std::to_string(value.asUInt64());
  if (value.isDouble())
    return value.asString();
  return std::string();
}

int JsonInt(const Json::Value& object, const char* key) {
  int64_t value = AsInt64(JsonMember(object, key));
  // Out of range gives 0, not the nearest limit: 3000000000 reads as 0.
  if (value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    return 0;
  }
  return static_cast<int>(value);
}

int64_t JsonInt64(const Json::Value& object, const char* key) {
  return AsInt64(JsonMember(object, key));
}

double JsonDouble(const Json::Value& object, const char* key) {
  const Json::Value& value = JsonMember(object, key);
  if (value.isBool())
    return value.asBool() ? 1 : 0;
  if (value.isNumeric())
    return value.asDouble();
  return 0;
}

// Text is not interpreted: the string "true" reads as false.
bool JsonFlag(const Json::Value& object, const char* key) {
  const Json::Value& value = JsonMember(object, key);
  if (value.isBool())
    return value.asBool();
  if (value.isNumeric())
    return value.asDouble() != 0;
  return false;
}

// An empty array gives false, like an absent one.
bool JsonHasArray(const Json::Value& object, const char* key) {
  const Json::Value& value = JsonMember(object, key);
  return value.isArray() && !value.empty();
}

std::string JsonCompact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value) + "\n";
}

std::string JsonStyled(const Json::Value& value) {
  return value.toStyledString();
}

}  // namespace zelvo
