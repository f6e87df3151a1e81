#ifndef SRC_COMMON_LOG_REDACTION_H_
#define SRC_COMMON_LOG_REDACTION_H_

#include <json/value.h>

#include <string>

namespace zelvo {

// What logs show in place of a secret.
extern const char kLogRedaction[];

// The one redactor of secrets in what the library writes out: logs and the
// telemetry cache. Secrets are the values of members named "token",
// "password", "ice_pwd" or any room, access, relay or reconnect token (names
// compared without case), the value of an "a=ice-pwd:" SDP line, and a
// "token=" query value.

// Any text: a signalling frame, JSON cut short, an SDP on its own or inside
// a JSON string, a URL. Each secret becomes `mark` (a member's value a JSON
// string of it); everything else stays as it is.
std::string RedactSecrets(const std::string& text,
                          const char* mark = kLogRedaction);

// A JSON document in place, at any depth; the keys stay. True when anything
// was replaced.
bool RedactSecrets(Json::Value* document, const char* mark);

}  // namespace zelvo

#endif  // SRC_COMMON_LOG_REDACTION_H_
