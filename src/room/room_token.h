#ifndef SRC_ROOM_ROOM_TOKEN_H_
#define SRC_ROOM_ROOM_TOKEN_H_

#include <map>
#include <string>

namespace zelvo {

// What a room token names. The token is "<anything>:<Base64 of a JSON
// object>" whose "appId", "roomName" and "userId" are strings.
struct RoomToken {
  std::string app_id;
  std::string room_name;
  std::string user_id;

  // Reads `token`. On failure returns false and sets `error_message` to the
  // text that goes to the application ("Empty room token !" or "Room token
  // invalid!"). Log lines carry `log_prefix` in front.
  static bool Parse(const std::string& token,
                    const char* log_prefix,
                    RoomToken* result,
                    std::string* error_message);

  // The token of one relay room as "app_id", "room_name" and "user_id", or an
  // empty map when it cannot be read.
  static std::map<std::string, std::string> ParseRelay(const std::string& token,
                                                       const char* log_prefix);
};

// A token for log lines: its length and never its characters.
std::string RedactedToken(const std::string& token);

}  // namespace zelvo

#endif  // SRC_ROOM_ROOM_TOKEN_H_
