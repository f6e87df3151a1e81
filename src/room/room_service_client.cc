/*
 * Builds request paths for the room service, sends them as single HTTPS GETs and reduces each
 * outcome to plain values. The constructor splits the configured host once, and requests then only
 * read that state; each opens its own connection. A path comes from one of the path builders and
 * must be checked for empty before it goes to Get, as GetRelayToken does. Failures are reported
 * through return values: an empty string, or an Answer with answered left false.
 */
#include "src/room/room_service_client.h"

#include <httplib.h>
#include <json/json.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>

#include "rtc_base/logging.h"
#include "src/common/json_parse.h"
#include "src/common/settings.h"
#include "src/common/tls_trust_store.h"

namespace zelvo {
namespace {

constexpr char kRelayLog[] = "zelvo::RoomManager::GetRelayToken";
// Limits for reading and writing only; the connection limit is a parameter of Get. A whole request
// can therefore take longer than this.
constexpr time_t kTimeoutSeconds = 3;

// Splits "host[:port]" and "[v6]:port".
void SplitHostPort(const std::string& host_port, std::string* host, int* port) {
  *port = 443;
  // Text after the port separator. While it stays empty or does not parse, the port remains 443.
  std::string rest;
  if (!host_port.empty() && host_port[0] == '[') {
    // For "[::1]:8443" close is 4, the host becomes "::1" and rest "8443". Without a closing
    // bracket, everything after the opening one is the host.
    const size_t close = host_port.find(']');
    *host = host_port.substr(
        1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < host_port.size() &&
        host_port[close + 1] == ':')
      rest = host_port.substr(close + 2);
  } else {
    // The first and last colon coincide only if there is exactly one. A bare "::1" has two, so it
    // is taken whole as the host.
    const size_t colon = host_port.rfind(':');
    if (colon != std::string::npos &&
        host_port.find(':') == colon) {  // one ":" only: host:port
      *host = host_port.substr(0, colon);
      rest = host_port.substr(colon + 1);
    } else {
      *host = host_port;
    }
  }
  if (!rest.empty()) {
    char* end = nullptr;
    // The number must use up the whole text and lie in 1 to 65535. "80a" and "70000" both leave
    // 443 in place, without an error.
    const long value = std::strtol(rest.c_str(), &end, 10);
    if (end && *end == '\0' && value > 0 && value < 65536)
      *port = static_cast<int>(value);
  }
}

// For app a, room "r 1", user u and token t, the auth path is
// "/v3/apps/a/rooms/r%201/auth?user=u&token=t". An empty result can only mean too long, since the
// path otherwise starts with format_head.
std::string ComposePath(const char* format_head,
                        const std::string& app_id,
                        const std::string& room_name,
                        const char* middle,
                        const std::string& user_id,
                        const std::string& room_token) {
  // The length limit applies to the path as composed from the raw values, so
  // that nothing which fit before encoding is refused now.
  const size_t raw_length = std::char_traits<char>::length(format_head) +
                            app_id.size() + room_name.size() +
                            std::char_traits<char>::length(middle) +
                            user_id.size() + room_token.size() +
                            std::char_traits<char>::length("/rooms/") +
                            std::char_traits<char>::length("&token=");
  // A length equal to the limit passes. Encoding can turn one byte into three, so the returned
  // path may exceed the limit.
  if (raw_length > RoomServiceClient::kMaxPathLength)
    return std::string();
  return std::string(format_head) + RoomServiceClient::PercentEncode(app_id) +
         "/rooms/" + RoomServiceClient::PercentEncode(room_name) + middle +
         RoomServiceClient::PercentEncode(user_id) +
         "&token=" + RoomServiceClient::PercentEncode(room_token);
}

}  // namespace

RoomServiceClient::RoomServiceClient(const std::string& host,
                                     const std::string& ca_file)
    : host_port_(host), ca_file_(ca_file) {
  SplitHostPort(host, &host_, &port_);
}

// The settings are read at construction; later changes to them do not reach an existing client.
RoomServiceClient::RoomServiceClient()
    : RoomServiceClient(Settings::Get().room_service, Settings::Get().ca_file) {
}

std::string RoomServiceClient::PercentEncode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  // The unsigned type matters: bytes from 0x80 up could be negative as plain char and would index
  // outside kHex. Byte 0xC3 gives indexes 12 and 3, hence "%C3". As "/", "&" and "?" are escaped
  // too, a value cannot alter the structure of the path or query.
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                            c == '_' || c == '~';
    if (unreserved) {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 0x0f]);
    }
  }
  return encoded;
}

std::string RoomServiceClient::AuthPath(const std::string& app_id,
                                        const std::string& room_name,
                                        const std::string& user_id,
                                        const std::string& room_token) {
  return ComposePath("/v3/apps/", app_id, room_name, "/auth?user=", user_id,
                     room_token);
}

std::string RoomServiceClient::RelayTokenPath(const std::string& app_id,
                                              const std::string& room_name,
                                              const std::string& user_id,
                                              const std::string& room_token) {
  return ComposePath("/V3/Apps/", app_id, room_name,
                     "/relay/token?user=", user_id, room_token);
}

RoomServiceClient::Answer RoomServiceClient::Get(const std::string& path,
                                                int connect_timeout_s) const {
  Answer answer;
  httplib::SSLClient client(host_, port_);
  // The trust settings must be in place before client.Get, which performs the handshake.
  TlsTrustStore::Configure(&client, ca_file_);
  client.set_connection_timeout(connect_timeout_s);
  client.set_read_timeout(kTimeoutSeconds);
  client.set_write_timeout(kTimeoutSeconds);
  httplib::Result result = client.Get(path.c_str());
  if (!result) {
    answer.failure = httplib::to_string(result.error());
    answer.untrusted = result.error() == httplib::Error::SSLServerVerification;
    // OpenSSL's result separates the two causes of a failed verification: a chain error has its
    // own text, while X509_V_OK together with untrusted leaves the host name as the cause.
    const long verify = client.get_openssl_verify_result();
    if (verify != X509_V_OK)
      answer.failure +=
          std::string(": ") + X509_verify_cert_error_string(verify);
    else if (answer.untrusted)
      answer.failure += ": host name mismatch";
    return answer;
  }
  // Any HTTP response counts as answered, a 404 or 500 included, so callers have to check status
  // themselves.
  answer.answered = true;
  answer.status = result->status;
  answer.body = result->body;
  return answer;
}

std::string RoomServiceClient::GetRelayToken(
    const std::string& app_id,
    const std::string& room_name,
    const std::string& user_id,
    const std::string& room_token) const {
  const std::string path =
      RelayTokenPath(app_id, room_name, user_id, room_token);
  if (path.empty()) {
    RTC_LOG(LS_ERROR) << kRelayLog << " request too long, refused.";
    return std::string();
  }
  const Answer answer = Get(path);
  if (!answer.answered) {
    RTC_LOG(LS_ERROR) << kRelayLog << " http timeout!";
    return std::string();
  }
  if (answer.status != 200) {
    RTC_LOG(LS_ERROR) << kRelayLog << " http result:" << answer.status
                      << ", detail " << answer.body;
    return std::string();
  }
  Json::Value json;
  if (!ParseJson(answer.body, &json)) {
    RTC_LOG(LS_ERROR) << kRelayLog << " json parse failed, str:" << answer.body;
    return std::string();
  }
  // The object check comes first because looking up a key in another JSON type is an error in
  // JsonCpp. A missing key yields a null value, which fails isString.
  if (!json.isObject() || !json["relayToken"].isString()) {
    RTC_LOG(LS_ERROR) << kRelayLog << " parse relayToken failed.";
    return std::string();
  }
  // An empty relayToken string gets this far and looks to the caller like a failure.
  return json["relayToken"].asString();
}

}  // namespace zelvo
