#ifndef SRC_COMMON_BASE64_H_
#define SRC_COMMON_BASE64_H_

#include <string>

namespace zelvo {

enum class Base64Alphabet {
  // RFC 4648 section 4: "+" and "/".
  kStandard,
  // Either the standard alphabet or the URL-safe one ("-" and "_"), as JSON
  // Web Tokens are written by different issuers.
  kStandardOrUrlSafe,
};

enum class Base64Reading {
  // Tokens of other issuers: padding may be missing, so the one or two bytes
  // of a short last group count, and unused bits are not checked.
  kLenient,
  // The library's own files: every group has four characters, and a padded
  // group's unused bits are zero, so that a text decodes from exactly one
  // encoding.
  kStrict,
};

// The standard alphabet, padded with "=", no line breaks.
std::string Base64Encode(const std::string& data);

// Decodes `text` group by group and stops quietly at the first group that
// breaks the rules: a character outside the alphabet, a "=" among the first
// two characters of a group, data after a "=", and in strict reading a short
// group or unused bits that are not zero. Decoding also ends after a padded
// group. Returns what was decoded before the break; `complete`, when given,
// tells whether the whole text was whole groups that decoded.
std::string Base64Decode(const std::string& text,
                         Base64Alphabet alphabet,
                         Base64Reading reading,
                         bool* complete = nullptr);

}  // namespace zelvo

#endif  // SRC_COMMON_BASE64_H_
