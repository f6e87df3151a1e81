#ifndef SRC_COMMON_KS_LOG_STREAM_H_
#define SRC_COMMON_KS_LOG_STREAM_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "rtc_base/logging.h"

namespace zelvo {

// The library's log sink: each line gets a local-time prefix and goes to the
// log file and the standard output. Every 100 lines it checks the file's
// size and, past the limit, starts writing from the beginning again.
class KSLogStream : public rtc::LogSink {
 public:
  static constexpr int64_t kDefaultSizeLimit = 104857600;  // 100 MiB
  static constexpr int32_t kLinesPerSizeCheck = 100;

  // `file` may be null (standard output only); the stream owns it.
  explicit KSLogStream(FILE* file, int64_t size_limit = kDefaultSizeLimit);
  KSLogStream(const KSLogStream&) = delete;
  KSLogStream& operator=(const KSLogStream&) = delete;
  ~KSLogStream() override;

  void OnLogMessage(const std::string& line) override;
  bool has_file() const { return file_ != nullptr; }

 private:
  void RewindIfTooLarge();

  FILE* file_;
  const int64_t size_limit_;
  int32_t line_counter_ = 0;
};

// Replaces the library's sink with one writing to `path` (appending or
// truncating). Returns 0, or -1 when the sink cannot be made. `size_limit` is
// the rewind limit of the file.
int InitNativeLog(const char* path,
                  int severity,
                  bool append,
                  int64_t size_limit = KSLogStream::kDefaultSizeLimit);
// Removes and destroys the library's sink, if any.
void UninitNativeLog();
// Whether the library's sink writes to a file (false without a sink, or
// when its file could not be opened).
bool NativeLogHasFile();

// The local wall-clock time as "YYYY-MM-DD hh:mm:ss.mmm".
std::string FormatLogTime();
// printf-style formatting into at most 127 characters.
std::string FormatString(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

}  // namespace zelvo

#endif  // SRC_COMMON_KS_LOG_STREAM_H_
