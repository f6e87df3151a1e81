#ifndef DEMO_CORE_DECIMAL_TEXT_H_
#define DEMO_CORE_DECIMAL_TEXT_H_

#include <string>

namespace zvdemo {

// A number typed into an edit: leading blanks and a sign, then decimal
// digits up to the first other character ("12px" is 12). Text without a
// number reads as 0, a number beyond the int range as its nearest bound.
int ReadDecimal(const std::string& text);

}  // namespace zvdemo

#endif  // DEMO_CORE_DECIMAL_TEXT_H_
