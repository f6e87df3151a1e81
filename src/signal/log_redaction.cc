/*
 * Masks secret values by scanning raw text, without a JSON parser. RedactSecrets makes one pass
 * over its copy for each key, using SkipSpaces and ValueEnd to find the span to replace.
 */
#include "src/signal/log_redaction.h"

#include <cctype>

namespace zelvo {

namespace {

// The quotes are part of the search text, so "token" does not match inside "reconntoken". Case
// must match.
const char* const kSecretKeys[] = {"\"token\"", "\"reconntoken\"",
                                   "\"password\"", "\"relaytoken\"",
                                   "\"accesstoken\""};

size_t SkipSpaces(const std::string& text, size_t pos) {
  while (pos < text.size() &&
         std::isspace(static_cast<unsigned char>(text[pos])))
    ++pos;
  return pos;
}

// The end of the JSON string or number starting at `pos`, or `pos` when
// there is none.
size_t ValueEnd(const std::string& text, size_t pos) {
  if (pos >= text.size())
    return pos;
  if (text[pos] == '"') {
    size_t i = pos + 1;
    // A backslash skips the next character too, so an escaped quote does not end the value early.
    while (i < text.size() && text[i] != '"')
      i += text[i] == '\\' ? 2 : 1;
    // An unterminated string runs to the end of the text, so a cut-off secret is masked too.
    return i < text.size() ? i + 1 : text.size();
  }
  size_t i = pos;
  if (text[i] == '-')
    ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  return i;
}

}  // namespace

std::string RedactSecrets(const std::string& text) {
  std::string out = text;
  for (const char* key : kSecretKeys) {
    const std::string needle(key);
    size_t pos = 0;
    while ((pos = out.find(needle, pos)) != std::string::npos) {
      size_t colon = SkipSpaces(out, pos + needle.size());
      // Moves on before the checks, so each `continue` makes progress.
      pos += needle.size();
      if (colon >= out.size() || out[colon] != ':')
        continue;
      size_t value = SkipSpaces(out, colon + 1);
      size_t end = ValueEnd(out, value);
      if (end == value)
        continue;
      out.replace(value, end - value, "\"***\"");
      // The replacement is 5 characters with its quotes; the search resumes after it.
      pos = value + 5;
    }
  }
  return out;
}

}  // namespace zelvo
