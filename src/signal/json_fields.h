#ifndef SRC_SIGNAL_JSON_FIELDS_H_
#define SRC_SIGNAL_JSON_FIELDS_H_

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

namespace zelvo {

// Reads of received JSON that never throw: a member that is absent, or of
// a type that does not convert, reads as 0, false or the empty text.
// Booleans read as numbers give 0 or 1, numbers read as flags are true when
// not 0, and integers read as text give their decimal text. `object` may be
// any value; only an object has members.
std::string JsonText(const Json::Value& object, const char* key);
int JsonInt(const Json::Value& object, const char* key);
int64_t JsonInt64(const Json::Value& object, const char* key);
double JsonDouble(const Json::Value& object, const char* key);
bool JsonFlag(const Json::Value& object, const char* key);
// The member, or null when `object` is no object or lacks it.
const Json::Value& JsonMember(const Json::Value& object, const char* key);
// The elements of an array member; null when absent or not an array.
bool JsonHasArray(const Json::Value& object, const char* key);

// The compact form: no whitespace, members in ascending key order, one line
// feed at the end.
std::string JsonCompact(const Json::Value& value);
// The styled form: tab-indented, ending with a line feed.
std::string JsonStyled(const Json::Value& value);

}  // namespace zelvo

#endif  // SRC_SIGNAL_JSON_FIELDS_H_
