/*
 * Serves room tokens, access tokens and relay tokens over HTTP, signing them with HMAC-SHA256
 * under the configured secret. A room token is made first; the auth and relay routes check it
 * against the application, room and user in the request and answer with an access token. The auth
 * route can also be told to misbehave through a fault plan, which together with the request
 * counter is the state guarded by mutex_. The registered handlers keep a pointer to the service,
 * so it must outlive the server's use of them.
 */
#include "tools/localroom/room_service/room_service.h"

#include <httplib.h>
#include <json/json.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace zelvo {
namespace localroom {
namespace {

std::string Base64Encode(const std::string& data) {
  // Four characters for every started group of three bytes, plus one for the terminating NUL that
  // EVP_EncodeBlock writes. Four input bytes need 9; the call returns 8, and the resize below cuts
  // the NUL off.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
  out.resize(length);
  return out;
}

// Swaps in the URL-safe alphabet and drops the padding, the form that the parts of a JWT take.
std::string Base64UrlEncode(const std::string& data) {
  std::string text = Base64Encode(data);
  for (char& c : text) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  while (!text.empty() && text.back() == '=')
    text.pop_back();
  return text;
}

// Strict decoding of standard or URL-safe Base64, padding optional; false on
// any stray character.
bool Base64Decode(std::string text, std::string* out) {
  for (char& c : text) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
  }
  // Existing padding is removed and then worked out again from the length, so padded and unpadded
  // input take the same path.
  while (!text.empty() && text.back() == '=')
    text.pop_back();
  const size_t padding = (4 - text.size() % 4) % 4;
  // Three missing characters mean that a lone character is left over, as with 5 characters. Its
  // six bits cannot make a byte.
  if (padding == 3)
    return false;
  text.append(padding, '=');
  std::string decoded(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&decoded[0]),
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  if (length < 0)
    return false;
  // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" returns 3, and taking off the 2
  // padding characters leaves the single byte "A".
  decoded.resize(length - padding);
  *out = decoded;
  return true;
}

// The 32-byte digest becomes 43 characters of URL-safe Base64. That alphabet has neither ":" nor
// ".", so a signature can sit next to the separators of both token formats.
std::string Sign(const std::string& secret, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest,
       &length);
  return Base64UrlEncode(std::string(reinterpret_cast<char*>(digest), length));
}

// CRYPTO_memcmp needs equal lengths, hence the size test first. Its running time does not depend
// on where the contents differ.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // Valid JSON that is not an object is refused too, because callers look up members by name
  // straight away, which JsonCpp does not permit on arrays or strings.
  return reader->parse(text.data(), text.data() + text.size(), value,
                       &errors) &&
         value->isObject();
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must be present. "%2F" gives 2 * 16 + 15 = 47, a "/", while a malformed or
    // cut-off escape such as "%2" is copied as it stands. A "+" is not turned into a space.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 +
                                      HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The decoded segments of a raw request target's path.
std::vector<std::string> PathSegments(const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
  std::vector<std::string> segments;
  size_t start = 0;
  // start may equal the size when the path ends in "/"; substr then returns an empty segment,
  // which is skipped.
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    const std::string segment = path.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // Empty segments are left out, so the leading "/" does not shift the indexes the handlers use.
    // Decoding happens only after the split: "a%2Fb" stays one segment and becomes "a/b".
    if (!segment.empty())
      segments.push_back(PercentDecode(segment));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return segments;
}

RoomService::Reply ErrorReply(int status, const std::string& error) {
  Json::Value body;
  body["error"] = error;
  return {status, Compact(body), 0};
}

}  // namespace

RoomService::RoomService(const Config& config) : config_(config) {}

// Replaces the whole plan, including what was left of the previous one's count.
void RoomService::SetFault(const FaultPlan& plan) {
  std::lock_guard<std::mutex> lock(mutex_);
  plan_ = plan;
}

int RoomService::auth_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return auth_requests_;
}

RoomService::FaultPlan RoomService::TakeFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++auth_requests_;
  // The copy is taken before the count goes down, so the last counted request still gets the
  // fault. With a count of 2, two requests fail and the third finds an empty plan. A plan set with
  // a count of 0 is not used up and holds until SetFault replaces it.
  FaultPlan current = plan_;
  if (plan_.fault != Fault::kNone && plan_.count > 0 && --plan_.count == 0)
    plan_ = FaultPlan();
  return current;
}

std::string RoomService::MakeRoomToken(const std::string& app_id,
                                       const std::string& room_name,
                                       const std::string& user_id) const {
  Json::Value claims;
  claims["appId"] = app_id;
  claims["roomName"] = room_name;
  claims["userId"] = user_id;
  // The signature covers the encoded text rather than the JSON, so a check can compare it without
  // serialising the claims again. The result reads signature, ":", encoded claims.
  const std::string encoded = Base64Encode(Compact(claims));
  return Sign(config_.secret, encoded) + ":" + encoded;
}

bool RoomService::CheckRoomToken(const std::string& app_id,
                                 const std::string& room_name,
                                 const std::string& user_id,
                                 const std::string& room_token) const {
  // Searches from the end, as the Base64 payload cannot contain a colon.
  const size_t colon = room_token.rfind(':');
  if (colon == std::string::npos)
    return false;
  const std::string encoded = room_token.substr(colon + 1);
  // The signature is what stands between the last two colons. In "x:sig:payload" it is "sig" and
  // the leading part is ignored; with one colon it starts at the beginning.
  const size_t signature_start = room_token.rfind(':', colon - 1);
  const std::string signature = room_token.substr(
      signature_start == std::string::npos ? 0 : signature_start + 1,
      colon - (signature_start == std::string::npos ? 0 : signature_start + 1));
  std::string decoded;
  Json::Value claims;
  // The order matters: the payload is decoded and parsed only once its signature matches. A
  // missing claim is a JSON null, which equals no string, so it fails the comparison.
  return SameText(signature, Sign(config_.secret, encoded)) &&
         Base64Decode(encoded, &decoded) && ParseJson(decoded, &claims) &&
         claims["appId"] == app_id && claims["roomName"] == room_name &&
         claims["userId"] == user_id;
}

std::string RoomService::IssueAccessToken(const std::string& app_id,
                                          const std::string& room_name,
                                          const std::string& user_id,
                                          bool broken_payload,
                                          bool no_servers) const {
  Json::Value payload;
  payload["appId"] = app_id;
  payload["roomName"] = room_name;
  payload["userId"] = user_id;
  // Expiry in seconds since the epoch, compared with the same clock in VerifyAccessToken.
  payload["exp"] = static_cast<Json::Int64>(std::time(nullptr)) +
                   config_.access_token_seconds;
  payload["signalingurl2"] = config_.signaling_url;
  // There are three outcomes: a list with one server, an empty list when no_servers is set,
  // whatever the configuration says, or no "roomServers" member at all.
  if (config_.list_room_servers || no_servers) {
    Json::Value servers(Json::arrayValue);
    if (!no_servers) {
      Json::Value entry;
      entry["url"] = config_.signaling_url;
      entry["score"] = 1.0;
      entry["ips"] = Json::Value(Json::arrayValue);
      for (const std::string& ip : config_.room_server_ips)
        entry["ips"].append(ip);
      servers.append(entry);
    }
    payload["roomServers"] = servers;
  }
  const std::string header = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  // The broken payload is still encoded and signed like a good one, so the signature matches and
  // the failure shows only when the JSON is parsed.
  const std::string body = broken_payload ? Base64UrlEncode("{not json")
                                          : Base64UrlEncode(Compact(payload));
  const std::string signed_part = header + "." + body;
  return signed_part + "." + Sign(config_.secret, signed_part);
}

bool RoomService::VerifyAccessToken(const std::string& token,
                                    AccessClaims* claims) const {
  const size_t first = token.find('.');
  const size_t last = token.rfind('.');
  // Equal positions mean a single dot, and a token needs two. Everything before the last dot is
  // the signed part, header included.
  if (first == std::string::npos || first == last)
    return false;
  if (!SameText(token.substr(last + 1),
                Sign(config_.secret, token.substr(0, last))))
    return false;
  std::string decoded;
  Json::Value payload;
  if (!Base64Decode(token.substr(first + 1, last - first - 1), &decoded) ||
      !ParseJson(decoded, &payload))
    return false;
  // A token is still good during the very second of its expiry. A missing "exp" reads as 0 and so
  // counts as expired.
  if (payload["exp"].asInt64() < static_cast<Json::Int64>(std::time(nullptr)))
    return false;
  // claims may be null when only the verdict matters. It is filled in on success alone, so after
  // false it holds what it held before.
  if (claims) {
    claims->app_id = payload["appId"].asString();
    claims->room_name = payload["roomName"].asString();
    claims->user_id = payload["userId"].asString();
  }
  return true;
}

RoomService::Reply RoomService::Auth(const std::string& app_id,
                                     const std::string& room_name,
                                     const std::string& user_id,
                                     const std::string& room_token) {
  // Taken before the room token is checked, so a request with a bad token is counted as well and
  // uses up one turn of the fault.
  const FaultPlan plan = TakeFault();
  switch (plan.fault) {
    case Fault::kHttpError:
      return ErrorReply(plan.status, plan.error);
    case Fault::kNotJson:
      return {200, "<html>not json</html>", 0};
    case Fault::kNoAccessToken:
      return {200, R"({"roomServerIps":["127.0.0.1"]})", 0};
    case Fault::kNoAnswer:
      // Nothing waits here: hold_ms travels with the reply, and the handler in Register sleeps
      // before sending the empty 503.
      return {503, "", plan.hold_ms};
    // The remaining faults, a broken JWT and an empty server list, only alter the access token, so
    // they still need a valid room token and show up further down.
    default:
      break;
  }
  if (!CheckRoomToken(app_id, room_name, user_id, room_token))
    return ErrorReply(403, "invalid room token");

  Json::Value answer;
  answer["accessToken"] = IssueAccessToken(app_id, room_name, user_id,
                                           plan.fault == Fault::kBrokenJwt,
                                           plan.fault == Fault::kNoRoomServers);
  answer["roomServerIps"] = Json::Value(Json::arrayValue);
  for (const std::string& ip : config_.room_server_ips)
    answer["roomServerIps"].append(ip);
  return {200, Compact(answer), 0};
}

// Does not call TakeFault, so relay requests neither count as auth requests nor suffer or use up a
// planned fault.
RoomService::Reply RoomService::RelayToken(const std::string& app_id,
                                           const std::string& room_name,
                                           const std::string& user_id,
                                           const std::string& room_token) {
  if (!CheckRoomToken(app_id, room_name, user_id, room_token))
    return ErrorReply(403, "invalid room token");
  Json::Value answer;
  answer["relayToken"] =
      IssueAccessToken(app_id, room_name, user_id, false, false);
  return {200, Compact(answer), 0};
}

void RoomService::Register(httplib::Server* server) {
  auto respond = [](const Reply& reply, httplib::Response& response) {
    // Blocks the thread serving this request. mutex_ was released when TakeFault returned, so a
    // held reply does not keep others from it.
    if (reply.hold_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(reply.hold_ms));
    response.status = reply.status;
    response.set_content(reply.body, "application/json");
  };
  // The values are read from the raw request path, segment by segment, so
  // that a "/" or "?" encoded inside a room name stays in its segment.
  server->Get(
      R"(/v3/apps/.+/auth)", [this, respond](const httplib::Request& request,
                                             httplib::Response& response) {
        const std::vector<std::string> segments = PathSegments(request.target);
        // "/v3/apps/a/rooms/r/auth" splits into six segments, with the application at index 2 and
        // the room at index 4. An empty room name leaves five and ends in a 404.
        if (segments.size() != 6 || segments[3] != "rooms") {
          response.status = 404;
          return;
        }
        respond(Auth(segments[2], segments[4], request.get_param_value("user"),
                     request.get_param_value("token")),
                response);
      });
  server->Get(R"(/V3/Apps/.+/relay/token)", [this, respond](
                                                const httplib::Request& request,
                                                httplib::Response& response) {
    const std::vector<std::string> segments = PathSegments(request.target);
    // One segment more than for auth, since this path ends in "relay/token"; the application and
    // room keep their indexes.
    if (segments.size() != 7 || segments[3] != "rooms") {
      response.status = 404;
      return;
    }
    respond(
        RelayToken(segments[2], segments[4], request.get_param_value("user"),
                   request.get_param_value("token")),
        response);
  });
  // The application server's room tokens, on the ordinary and the
  // administrator path (one more segment after "/v1/rtc/token").
  server->Get(R"(/v1/rtc/token/.+)", [this](const httplib::Request& request,
                                            httplib::Response& response) {
    std::vector<std::string> segments = PathSegments(request.target);
    // Ten segments mean the administrator path. Removing its extra one at index 3 puts "app",
    // "room" and "user" at 3, 5 and 7 for both forms, with their values right after them.
    if (segments.size() == 10)
      segments.erase(segments.begin() + 3);
    if (segments.size() != 9 || segments[3] != "app" || segments[5] != "room" ||
        segments[7] != "user") {
      response.status = 404;
      return;
    }
    response.set_content(MakeRoomToken(segments[4], segments[6], segments[8]),
                         "text/plain");
  });
}

}  // namespace localroom
}  // namespace zelvo
