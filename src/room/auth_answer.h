#ifndef SRC_ROOM_AUTH_ANSWER_H_
#define SRC_ROOM_AUTH_ANSWER_H_

#include <string>
#include <vector>

namespace zelvo {

// One signalling server named by the room service: type 0 for an entry of the
// access token's "roomServers", type 1 for the single "signalingurl2" node.
struct SignalServerEntry {
  int type = 1;
  std::string url;
  double score = 0.0;
  std::vector<std::string> ips;
};

// The room service's answer to an auth request, read.
struct AuthAnswer {
  static constexpr int kUnreadableAnswer = 21005;

  // 0 when the answer is usable; else the HTTP status or 21005, with
  // `message` the text for the application.
  int code = 0;
  std::string message;
  std::string access_token;
  std::vector<SignalServerEntry> servers;

  // Reads a room-service answer of `http_status` with `body`. Log lines carry
  // `log_prefix` in front.
  static AuthAnswer Read(int http_status,
                         const std::string& body,
                         const char* log_prefix);

  // The servers that the access token's payload (JWT, the text between the
  // first and the last ".") names, or false when the payload is unreadable or
  // lacks a string "signalingurl2". `room_server_ips` are the addresses of
  // the single node built when the payload has no "roomServers" array.
  static bool ReadAccessToken(const std::string& access_token,
                              const std::vector<std::string>& room_server_ips,
                              const char* log_prefix,
                              std::vector<SignalServerEntry>* servers);
};

}  // namespace zelvo

#endif  // SRC_ROOM_AUTH_ANSWER_H_
