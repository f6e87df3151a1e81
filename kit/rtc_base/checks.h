/*
 * Turns a failed condition into a temporary FatalMessage, whose stream takes extra text before its
 * destructor ends the process. The comparison macros reduce to RTC_CHECK or RTC_DCHECK, and the
 * latter is active only when NDEBUG is undefined.
 */
#ifndef RTC_BASE_CHECKS_H_
#define RTC_BASE_CHECKS_H_

#include "rtc_base/logging.h"

namespace rtc {

// Logs the failed condition and aborts when it goes out of scope.
class FatalMessage {
 public:
  FatalMessage(const char* file, int line, const char* condition);
  [[noreturn]] ~FatalMessage();
  LogLineBuilder& stream() { return builder_; }

 private:
  LogLineBuilder builder_;
};

}  // namespace rtc

// A while, unlike an if, cannot capture an else in the caller's code; the body runs at most once
// because the destructor does not return.
#define RTC_CHECK(condition) \
  while (!(condition))       \
  rtc::FatalMessage(__FILE__, __LINE__, #condition).stream()

#define RTC_CHECK_OP(a, op, b) RTC_CHECK((a)op(b))
#define RTC_CHECK_EQ(a, b) RTC_CHECK_OP(a, ==, b)
#define RTC_CHECK_NE(a, b) RTC_CHECK_OP(a, !=, b)
#define RTC_CHECK_LE(a, b) RTC_CHECK_OP(a, <=, b)
#define RTC_CHECK_LT(a, b) RTC_CHECK_OP(a, <, b)
#define RTC_CHECK_GE(a, b) RTC_CHECK_OP(a, >=, b)
#define RTC_CHECK_GT(a, b) RTC_CHECK_OP(a, >, b)

#if !defined(NDEBUG)
#define RTC_DCHECK_IS_ON 1
#define RTC_DCHECK(condition) RTC_CHECK(condition)
#else
#define RTC_DCHECK_IS_ON 0
// The short circuit keeps the condition compiled but never evaluated, so its side effects
// disappear when NDEBUG is defined.
#define RTC_DCHECK(condition)  \
  while (false && (condition)) \
  rtc::FatalMessage(__FILE__, __LINE__, #condition).stream()
#endif

#define RTC_DCHECK_EQ(a, b) RTC_DCHECK((a) == (b))
#define RTC_DCHECK_NE(a, b) RTC_DCHECK((a) != (b))
#define RTC_DCHECK_LE(a, b) RTC_DCHECK((a) <= (b))
#define RTC_DCHECK_LT(a, b) RTC_DCHECK((a) < (b))
#define RTC_DCHECK_GE(a, b) RTC_DCHECK((a) >= (b))
#define RTC_DCHECK_GT(a, b) RTC_DCHECK((a) > (b))
#define RTC_NOTREACHED() RTC_DCHECK(false)

#endif  // RTC_BASE_CHECKS_H_
