#ifndef SRC_QOS_QOS_REDACTION_H_
#define SRC_QOS_QOS_REDACTION_H_

#include <json/value.h>

#include <string>

namespace zelvo {

// Written in place of a secret in the library's own files.
extern const char kQosRedactionText[];

// Replaces, at any depth of `document`, the value of every member that holds
// a secret (room, access, relay and reconnect tokens, ICE passwords) with the
// redaction text, keeping the key. Inside other texts it also hides a
// "token=" query value and an "a=ice-pwd:" line, so that an auth URL or an
// SDP carried in a field gives nothing away. True when anything was
// replaced.
bool RedactSecrets(Json::Value* document);

// The same for a text that holds a JSON document; a text that does not parse
// is scrubbed as plain text.
std::string RedactSecretsInText(const std::string& text);

}  // namespace zelvo

#endif  // SRC_QOS_QOS_REDACTION_H_
