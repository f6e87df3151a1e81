/*
 * Builds the text of a failed check and, on destruction, writes it to stderr and aborts the
 * process.
 */
#include "rtc_base/checks.h"

#include <cstdio>
#include <cstdlib>

namespace rtc {

FatalMessage::FatalMessage(const char* file, int line, const char* condition) {
  builder_ << "Check failed: " << condition << " at " << file << ":" << line
           << ": ";
}

FatalMessage::~FatalMessage() {
  fprintf(stderr, "%s\n", builder_.text().c_str());
  fflush(stderr);
  abort();
}

}  // namespace rtc
