#ifndef SRC_ROOM_LENIENT_BASE64_H_
#define SRC_ROOM_LENIENT_BASE64_H_

#include <string>

namespace zelvo {

enum class Base64Alphabet {
  // RFC 4648 section 4: "+" and "/".
  kStandard,
  // Either the standard alphabet or the URL-safe one ("-" and "_"), as JSON
  // Web Tokens are written by different issuers.
  kStandardOrUrlSafe,
};

// Decodes `text` group by group and stops quietly at the first character that
// cannot continue a well-formed group: a character outside the alphabet, a
// "=" among the first two characters of a group, a third "=", or data after
// a "=". Decoding also ends after a padded group. What was decoded up to
// there is returned, including the one or two bytes of a short group, so
// missing padding is accepted.
std::string DecodeBase64Lenient(const std::string& text,
                                Base64Alphabet alphabet);

}  // namespace zelvo

#endif  // SRC_ROOM_LENIENT_BASE64_H_
