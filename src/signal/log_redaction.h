#ifndef SRC_SIGNAL_LOG_REDACTION_H_
#define SRC_SIGNAL_LOG_REDACTION_H_

#include <string>

namespace zelvo {

// The log form of a signalling frame: the values of the JSON members that
// carry secrets (access, reconnect and relay tokens, the ICE password) are
// replaced by "***". Works on any text, complete JSON or not.
std::string RedactSecrets(const std::string& text);

}  // namespace zelvo

#endif  // SRC_SIGNAL_LOG_REDACTION_H_
