#include "src/room/room_token.h"

#include <json/json.h>

#include <memory>

#include "rtc_base/logging.h"
#include "src/common/base64.h"
#include "src/common/json_parse.h"

namespace zelvo {
namespace {

constexpr char kEmptyToken[] = "Empty room token !";
constexpr char kInvalidToken[] = "Room token invalid!";

enum class TokenFault {
  kNone,
  kEmpty,
  kNoColon,
  kNotBase64,
  kNotJson,
  kFields
};

bool ParseJsonObject(const std::string& text, Json::Value* value) {
  return ParseJson(text, value) && value->isObject();
}

bool IsStringMember(const Json::Value& object, const char* key) {
  return object.isMember(key) && object[key].isString();
}

// The shared reading of room and relay tokens; logs are the caller's.
TokenFault ReadToken(const std::string& token,
                     std::string* decoded,
                     size_t* colon,
                     RoomToken* result) {
  if (token.empty())
    return TokenFault::kEmpty;
  *colon = token.rfind(':');
  if (*colon == std::string::npos || *colon == 0)
    return TokenFault::kNoColon;
  *decoded = Base64Decode(token.substr(*colon + 1), Base64Alphabet::kStandard,
                          Base64Reading::kLenient);
  if (decoded->empty())
    return TokenFault::kNotBase64;
  Json::Value json;
  if (!ParseJsonObject(*decoded, &json))
    return TokenFault::kNotJson;
  if (!IsStringMember(json, "appId") || !IsStringMember(json, "roomName") ||
      !IsStringMember(json, "userId"))
    return TokenFault::kFields;
  result->app_id = json["appId"].asString();
  result->room_name = json["roomName"].asString();
  result->user_id = json["userId"].asString();
  return TokenFault::kNone;
}

}  // namespace

bool RoomToken::Parse(const std::string& token,
                      const char* log_prefix,
                      RoomToken* result,
                      std::string* error_message) {
  std::string decoded;
  size_t colon = 0;
  RoomToken parsed;
  switch (ReadToken(token, &decoded, &colon, &parsed)) {
    case TokenFault::kNone:
      RTC_LOG(LS_INFO) << log_prefix << " decode token string:" << decoded;
      *result = parsed;
      return true;
    case TokenFault::kEmpty:
      *error_message = kEmptyToken;
      return false;
    case TokenFault::kNoColon:
      RTC_LOG(LS_ERROR) << log_prefix << " find \":\" pos error in token";
      break;
    case TokenFault::kNotBase64:
      RTC_LOG(LS_ERROR) << log_prefix
                        << " decode room token failed, json str:" << decoded;
      break;
    case TokenFault::kNotJson:
      RTC_LOG(LS_ERROR) << log_prefix << " parse json string failed.";
      break;
    case TokenFault::kFields:
      RTC_LOG(LS_ERROR) << log_prefix << " roomToken parse failed.";
      break;
  }
  *error_message = kInvalidToken;
  return false;
}

std::map<std::string, std::string> RoomToken::ParseRelay(
    const std::string& token,
    const char* log_prefix) {
  std::string decoded;
  size_t colon = 0;
  RoomToken parsed;
  switch (ReadToken(token, &decoded, &colon, &parsed)) {
    case TokenFault::kNone:
      return {{"app_id", parsed.app_id},
              {"room_name", parsed.room_name},
              {"user_id", parsed.user_id}};
    case TokenFault::kEmpty:
      RTC_LOG(LS_ERROR) << log_prefix << " room token can not be nil";
      break;
    case TokenFault::kNoColon:
      RTC_LOG(LS_ERROR) << log_prefix << " find : pos error:"
                        << (colon == std::string::npos
                                ? -1
                                : static_cast<long long>(colon));
      break;
    case TokenFault::kNotBase64:
      RTC_LOG(LS_ERROR) << log_prefix
                        << " decode room token failed, json str:" << decoded;
      break;
    case TokenFault::kNotJson:
      RTC_LOG(LS_ERROR) << log_prefix << " parse json string failed.";
      break;
    case TokenFault::kFields:
      RTC_LOG(LS_ERROR) << log_prefix << " roomToken parse failed.";
      break;
  }
  return {};
}

std::string RedactedToken(const std::string& token) {
  return "<redacted " + std::to_string(token.size()) + " bytes>";
}

}  // namespace zelvo
