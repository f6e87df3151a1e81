#include "src/room/auth_answer.h"

#include <json/json.h>

#include <memory>

#include "rtc_base/logging.h"
#include "src/common/base64.h"
#include "src/common/json_parse.h"

namespace zelvo {
namespace {

constexpr char kNotJson[] = "Parse json string failed.";
constexpr char kNoAccessToken[] = "parse accessToken failed";
constexpr char kBadJwt[] = "Jwt Token format error";
constexpr char kNoServers[] = "No signalling server in access token";

std::vector<std::string> StringsOf(const Json::Value& array) {
  std::vector<std::string> strings;
  if (!array.isArray())
    return strings;
  for (const Json::Value& item : array) {
    if (item.isString())
      strings.push_back(item.asString());
  }
  return strings;
}

// The error text of a refusal: its "error" member when the body is a JSON
// object that has one, else the whole body.
std::string RefusalMessage(const std::string& body) {
  Json::Value json;
  if (ParseJson(body, &json) && json.isObject() && json.isMember("error") &&
      !json["error"].isNull()) {
    const Json::Value& error = json["error"];
    if (error.isString())
      return error.asString();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, error);
  }
  return body;
}

AuthAnswer Failure(int code, const std::string& message) {
  AuthAnswer answer;
  answer.code = code;
  answer.message = message;
  return answer;
}

SignalServerEntry RoomServerOf(const Json::Value& entry) {
  SignalServerEntry server;
  server.type = 0;
  if (!entry.isObject())
    return server;
  if (entry["url"].isString())
    server.url = entry["url"].asString();
  if (entry["score"].isNumeric())
    server.score = entry["score"].asDouble();
  server.ips = StringsOf(entry["ips"]);
  return server;
}

}  // namespace

bool AuthAnswer::ReadAccessToken(
    const std::string& access_token,
    const std::vector<std::string>& room_server_ips,
    const char* log_prefix,
    std::vector<SignalServerEntry>* servers) {
  const size_t first_dot = access_token.find('.');
  const size_t last_dot = access_token.rfind('.');
  if (first_dot == std::string::npos || first_dot == last_dot)
    return false;
  const std::string payload =
      access_token.substr(first_dot + 1, last_dot - first_dot - 1);
  RTC_LOG(LS_INFO) << log_prefix << " base64 encoded str:" << payload;
  const std::string decoded = Base64Decode(
      payload, Base64Alphabet::kStandardOrUrlSafe, Base64Reading::kLenient);
  RTC_LOG(LS_INFO) << log_prefix << " base64 decoded json str:" << decoded;

  Json::Value json;
  if (!ParseJson(decoded, &json) || !json.isObject() ||
      !json["signalingurl2"].isString())
    return false;

  servers->clear();
  const Json::Value& room_servers = json["roomServers"];
  if (room_servers.isArray()) {
    for (const Json::Value& entry : room_servers)
      servers->push_back(RoomServerOf(entry));
    return true;
  }
  SignalServerEntry single;
  single.type = 1;
  single.url = json["signalingurl2"].asString();
  single.score = 1.0;
  single.ips = room_server_ips;
  servers->push_back(single);
  return true;
}

AuthAnswer AuthAnswer::Read(int http_status,
                            const std::string& body,
                            const char* log_prefix) {
  if (http_status != 200)
    return Failure(http_status, RefusalMessage(body));

  Json::Value json;
  if (!ParseJson(body, &json) || !json.isObject())
    return Failure(kUnreadableAnswer, kNotJson);
  if (!json["accessToken"].isString())
    return Failure(kUnreadableAnswer, kNoAccessToken);

  AuthAnswer answer;
  answer.access_token = json["accessToken"].asString();
  if (!ReadAccessToken(answer.access_token, StringsOf(json["roomServerIps"]),
                       log_prefix, &answer.servers)) {
    AuthAnswer failure = Failure(kUnreadableAnswer, kBadJwt);
    failure.access_token = answer.access_token;
    return failure;
  }
  // An empty server list would leave the join connecting for ever.
  if (answer.servers.empty()) {
    AuthAnswer failure = Failure(kUnreadableAnswer, kNoServers);
    failure.access_token = answer.access_token;
    return failure;
  }
  return answer;
}

}  // namespace zelvo
