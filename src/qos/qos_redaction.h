#ifndef SRC_QOS_QOS_REDACTION_H_
#define SRC_QOS_QOS_REDACTION_H_

#include <json/value.h>

#include <string>

#include "src/common/log_redaction.h"

namespace zelvo {

// Written in place of a secret in the library's own files.
extern const char kQosRedactionText[];

// The library's redaction (src/common/log_redaction.h) with the files' mark,
// for a JSON document in place.
inline bool RedactSecrets(Json::Value* document) {
  return RedactSecrets(document, kQosRedactionText);
}

// The same for a text that holds a JSON document, written back in the
// compact form; a text that does not parse is scrubbed as plain text.
std::string RedactSecretsInText(const std::string& text);

}  // namespace zelvo

#endif  // SRC_QOS_QOS_REDACTION_H_
