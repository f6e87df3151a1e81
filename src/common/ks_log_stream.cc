/*
 * Prefixes each log line with the local time, writes it to an optional file and to standard
 * output, and rewinds the file at a size limit. InitNativeLog creates the single sink kept in
 * g_log_stream and registers it with the WebRTC logger, which then calls OnLogMessage.
 * UninitNativeLog unregisters and destroys it, so the two must not run concurrently.
 */
#include "src/common/ks_log_stream.h"

#include <fcntl.h>
#include <sys/time.h>
#include <time.h>

#include <cstdarg>
#include <cstring>
#include <new>

namespace zelvo {
namespace {

constexpr char kResetNotice[] = "Log file too large, reset!\n";

// Owned by InitNativeLog/UninitNativeLog, which run on the application's
// thread.
KSLogStream* g_log_stream = nullptr;

}  // namespace

KSLogStream::KSLogStream(FILE* file, int64_t size_limit)
    : file_(file), size_limit_(size_limit) {}

KSLogStream::~KSLogStream() {
  if (file_)
    fclose(file_);
}

void KSLogStream::OnLogMessage(const std::string& line) {
  const std::string time_prefix = FormatLogTime();
  if (file_) {
    // Checked before the write, so the line that triggers a rewind lands right after the notice at
    // the start of the file.
    RewindIfTooLarge();
    fputs(time_prefix.c_str(), file_);
    fputs(line.c_str(), file_);
    fflush(file_);
  }
  printf("%s%s", time_prefix.c_str(), line.c_str());
}

void KSLogStream::RewindIfTooLarge() {
  if (++line_counter_ < kLinesPerSizeCheck)
    return;
  line_counter_ = 0;
  // A failed ftell gives -1, which is below any limit from 0 up and leaves the file as it is.
  const long position = ftell(file_);
  if (position < size_limit_)
    return;
  // A stream opened for appending would write at the end whatever the
  // position; writing from the start needs the descriptor out of append mode.
  const int fd = fileno(file_);
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND))
    fcntl(fd, F_SETFL, flags & ~O_APPEND);
  if (fseek(file_, 0, SEEK_SET) == 0)
    fputs(kResetNotice, file_);
}

int InitNativeLog(const char* path,
                  int severity,
                  bool append,
                  int64_t size_limit) {
  // The old sink goes first, so its file is closed before the same path may be opened again.
  UninitNativeLog();
  FILE* file = nullptr;
  // A null path or a failed open still yields a sink, for standard output only, and the result is
  // 0; NativeLogHasFile tells the cases apart.
  if (!path) {
    RTC_LOG(LS_ERROR) << "Create log stream failed, file name is NULL.";
  } else {
    file = fopen(path, append ? "a+" : "w+");
    if (!file)
      RTC_LOG(LS_ERROR) << "Open log file:" << path << " failed.";
  }
  KSLogStream* stream = new (std::nothrow) KSLogStream(file, size_limit);
  if (!stream) {
    // No stream took ownership of the file, so it is closed here.
    if (file)
      fclose(file);
    RTC_LOG(LS_ERROR) << "New Log Stream failed.";
    return -1;
  }
  g_log_stream = stream;
  rtc::LogMessage::AddLogToStream(stream,
                                  static_cast<rtc::LoggingSeverity>(severity));
  RTC_LOG(LS_INFO) << "New Log Stream success, log stream ptr:"
                   << static_cast<void*>(stream);
  return 0;
}

void UninitNativeLog() {
  if (!g_log_stream)
    return;
  // Logged while the sink is still registered; unregistering must then precede the delete, or the
  // logger would keep a pointer to a destroyed sink.
  RTC_LOG(LS_INFO) << " Will release log stream ptr:"
                   << static_cast<void*>(g_log_stream);
  rtc::LogMessage::RemoveLogToStream(g_log_stream);
  delete g_log_stream;
  g_log_stream = nullptr;
}

bool NativeLogHasFile() {
  return g_log_stream && g_log_stream->has_file();
}

std::string FormatLogTime() {
  timeval now;
  gettimeofday(&now, nullptr);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char buffer[64];
  // tm counts years from 1900 and months from 0. Microseconds are cut, not rounded: 45678 prints
  // as ".045".
  snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d.%03d",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
           local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
  return buffer;
}

std::string FormatString(const char* format, ...) {
  char buffer[128] = {0};
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

}  // namespace zelvo
