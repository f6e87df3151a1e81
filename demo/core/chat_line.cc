/*
 * Cleans sender and text separately, byte by byte, and joins them behind a printed time stamp, so
 * the brackets and the stamp come from the formatter.
 */
#include "demo/core/chat_line.h"

#include <cstdio>

namespace zvdemo {
namespace {

// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR in UTF-8 break lines
// in text views as "\n" does.
bool IsUnicodeLineBreak(const std::string& text, size_t at) {
  // compare shortens its range at the end of the text, so a cut-off sequence simply does not
  // match.
  return text.compare(at, 2, "\xE2\x80") == 0 && at + 2 < text.size() &&
         (text[at + 2] == '\xA8' || text[at + 2] == '\xA9');
}

std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    // Unsigned, because with a signed char the bytes of UTF-8 letters would be negative and count
    // as control characters.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x20 || c == 0x7F) {
      line += ' ';
    } else if (IsUnicodeLineBreak(text, at)) {
      line += ' ';
      // Skips two bytes and the loop's own step the third, so the whole sequence becomes one
      // blank.
      at += 2;
    } else {
      line += text[at];
    }
  }
  return line;
}

}  // namespace

std::string FormatChatLine(const std::tm& local_time,
                           const std::string& sender,
                           const std::string& text) {
  char stamp[64];
  // 5 March 2024, 9:07:03 prints as "2024-03- 5  9: 7:03.00".
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%2d %2d:%2d:%02d.00",
                local_time.tm_year + 1900, local_time.tm_mon + 1,
                local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                local_time.tm_sec);
  return std::string(stamp) + " [" + OneLine(sender) + "] " + OneLine(text);
}

}  // namespace zvdemo
