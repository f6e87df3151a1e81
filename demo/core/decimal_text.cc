/*
 * Parses by hand so that odd or oversized input gives a value, never an exception.
 */
#include "demo/core/decimal_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zvdemo {

int ReadDecimal(const std::string& text) {
  size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string::npos)
    return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  // One past INT_MAX is enough to saturate either bound.
  constexpr int64_t kLimit = static_cast<int64_t>(INT_MAX) + 1;
  int64_t value = 0;
  // "2147483648" stops at kLimit and clamps to 2147483647; with a minus sign the same value is
  // exactly INT_MIN.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), kLimit);
  return static_cast<int>(
      std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
}

}  // namespace zvdemo
