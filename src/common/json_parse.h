#ifndef SRC_COMMON_JSON_PARSE_H_
#define SRC_COMMON_JSON_PARSE_H_

#include <json/value.h>

#include <string>

namespace zelvo {

// The one reader of received JSON: any value as the root, comments allowed.
// False, with `value` left null, for text that is not one JSON value; text
// nested deeper than the reader's limit is read the same way instead of
// throwing out of the caller. The caller logs the failure in its own words.
bool ParseJson(const std::string& text, Json::Value* value);

}  // namespace zelvo

#endif  // SRC_COMMON_JSON_PARSE_H_
