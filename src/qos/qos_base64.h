#ifndef SRC_QOS_QOS_BASE64_H_
#define SRC_QOS_QOS_BASE64_H_

#include <string>

namespace zelvo {

// Standard alphabet (RFC 4648 section 4), padded with "=", no line breaks.
std::string QosBase64Encode(const std::string& data);

// Strict decoding: every group has four characters and only the last one may
// be padded. Decoding stops at the first group that breaks these rules and
// returns what was decoded before it; `complete` tells whether the whole text
// decoded.
std::string QosBase64Decode(const std::string& text, bool* complete);

}  // namespace zelvo

#endif  // SRC_QOS_QOS_BASE64_H_
