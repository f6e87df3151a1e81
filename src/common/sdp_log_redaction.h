#ifndef SRC_COMMON_SDP_LOG_REDACTION_H_
#define SRC_COMMON_SDP_LOG_REDACTION_H_

#include <string>

namespace zelvo {

// The log form of an SDP text: the value of every "a=ice-pwd:" line is
// replaced by "***", so the ICE password that authenticates connectivity
// checks never reaches a log file. The rest of the text stays as it is.
std::string RedactSdp(const std::string& sdp);

}  // namespace zelvo

#endif  // SRC_COMMON_SDP_LOG_REDACTION_H_
