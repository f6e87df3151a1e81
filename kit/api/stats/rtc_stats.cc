/*
 * Turns statistics values into text and JSON. RTCStats::ToJson walks the list that Members()
 * returns and asks each defined member for its JSON, which reaches overloaded helpers picked at
 * compile time by the value's type. The template members are defined here, so the instantiations
 * below decide which value types link.
 */
#include "api/stats/rtc_stats.h"

#include <stdio.h>

#include <cmath>

namespace webrtc {
namespace {

std::string DoubleToString(double value) {
  if (!std::isfinite(value))
    return "0";
  char text[32];
  // 17 significant digits let a double be read back exactly, at the price of longer text: 0.1
  // becomes 0.10000000000000001. The longest result, with sign and exponent, fits the 32 bytes.
  snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, pass through unchanged; as
  // negative chars they would fall into the control character branch below.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

using Type = RTCStatsMemberInterface::Type;

// The argument only selects the overload by its pointer type and is not read, so type() can pass
// null.
Type TypeOf(const bool*) {
  return RTCStatsMemberInterface::kBool;
}
Type TypeOf(const int32_t*) {
  return RTCStatsMemberInterface::kInt32;
}
Type TypeOf(const uint32_t*) {
  return RTCStatsMemberInterface::kUint32;
}
Type TypeOf(const int64_t*) {
  return RTCStatsMemberInterface::kInt64;
}
Type TypeOf(const uint64_t*) {
  return RTCStatsMemberInterface::kUint64;
}
Type TypeOf(const double*) {
  return RTCStatsMemberInterface::kDouble;
}
Type TypeOf(const std::string*) {
  return RTCStatsMemberInterface::kString;
}

std::string ToText(bool value) {
  return value ? "true" : "false";
}
std::string ToText(double value) {
  return DoubleToString(value);
}
std::string ToText(const std::string& value) {
  return value;
}
// Takes the integer types only, since the plain overloads above win for bool, double and
// std::string.
template <typename Integer>
std::string ToText(Integer value) {
  return std::to_string(value);
}

std::string ToJsonText(const std::string& value) {
  return Quote(value);
}
template <typename T>
std::string ToJsonText(const T& value) {
  return ToText(value);
}

}  // namespace

template <typename T>
RTCStatsMemberInterface::Type RTCStatsMember<T>::type() const {
  return TypeOf(static_cast<const T*>(nullptr));
}

template <typename T>
std::string RTCStatsMember<T>::ValueToString() const {
  // An undefined member gives the same empty text as a defined empty string; is_defined() tells
  // them apart.
  return value_ ? ToText(*value_) : std::string();
}

template <typename T>
std::string RTCStatsMember<T>::ValueToJson() const {
  return value_ ? ToJsonText(*value_) : std::string("null");
}

std::string JsonQuote(const std::string& text) {
  return Quote(text);
}

template class RTCStatsMember<bool>;
template class RTCStatsMember<int32_t>;
template class RTCStatsMember<uint32_t>;
template class RTCStatsMember<int64_t>;
template class RTCStatsMember<uint64_t>;
template class RTCStatsMember<double>;
template class RTCStatsMember<std::string>;

std::string RTCStats::ToJson() const {
  std::string json = "{\"id\":" + JsonQuote(id_) +
                     ",\"type\":" + JsonQuote(type()) +
                     ",\"timestamp\":" + std::to_string(timestamp_us_);
  for (const RTCStatsMemberInterface* member : Members()) {
    // Undefined members are left out, not written as null. An object with only bytesSent set to 10
    // ends in ,"bytesSent":10} after its timestamp.
    if (!member->is_defined())
      continue;
    json += ',';
    json += JsonQuote(member->name());
    json += ':';
    json += member->ValueToJson();
  }
  json += '}';
  return json;
}

}  // namespace webrtc
