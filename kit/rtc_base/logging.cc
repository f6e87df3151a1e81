/*
 * Builds one line per LogMessage and hands it to the registered sinks. The constructor writes the
 * optional thread id and the file prefix, callers stream their text, and the destructor adds error
 * text and a newline before calling the sinks whose minimum the severity reaches. One mutex guards
 * the sink list, and the lowest sink minimum is mirrored in an atomic so that IsNoop can reject a
 * line without locking.
 */
#include "rtc_base/logging.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace rtc {
namespace {

struct SinkEntry {
  LogSink* sink;
  LoggingSeverity min_severity;
};

std::mutex& SinkLock() {
  // Never deleted, so code that logs during static destruction still finds a live mutex; the sink
  // list is kept the same way.
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::vector<SinkEntry>& Sinks() {
  static std::vector<SinkEntry>* sinks = new std::vector<SinkEntry>();
  return *sinks;
}

std::atomic<int> g_min_severity{LS_NONE};
std::atomic<bool> g_thread_ids{false};

// Called with the sink lock held.
void UpdateMinSeverity() {
  // Starting from LS_NONE gives an empty list that result; sinks at LS_WARNING and LS_INFO give
  // LS_INFO.
  int min_severity = LS_NONE;
  for (const SinkEntry& entry : Sinks()) {
    if (entry.min_severity < min_severity)
      min_severity = entry.min_severity;
  }
  g_min_severity.store(min_severity);
}

// Accepts both separators: "a/b/c.cc" gives "c.cc", and a name without a separator comes back
// whole. The result points into the argument.
const char* FileBaseName(const char* file) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  return base;
}

std::string TrimTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' ||
                           text.back() == '\r' || text.back() == '\t'))
    text.pop_back();
  return text;
}

// The system's text for an error code, or empty when it has none.
std::string SystemErrorText(int err) {
  char buffer[256];
  // This form of strerror_r returns the text, which need not lie in buffer, so the returned
  // pointer is the one to read.
  const char* text = strerror_r(err, buffer, sizeof(buffer));
  // Comparing 13 characters matches "Unknown error" whatever number follows it.
  if (!text || strncmp(text, "Unknown error", 13) == 0)
    return std::string();
  return TrimTrailingSpace(text);
}

std::string ErrorContextText(LogErrorContext ctx, int err) {
  char code[16];
  // An err of 2 gives "[0x00000002]" and -1 gives "[0xFFFFFFFF]", 12 characters plus the
  // terminator.
  snprintf(code, sizeof(code), "[0x%08X]", static_cast<unsigned>(err));
  std::string text = code;
  std::string message;
  if (ctx == ERRCTX_ERRNO) {
    char buffer[256];
    message = strerror_r(err, buffer, sizeof(buffer));
  } else if (ctx == ERRCTX_SYSTEM) {
    message = SystemErrorText(err);
  }
  if (!message.empty())
    text += " " + message;
  return text;
}

}  // namespace

LogSink::~LogSink() = default;

void LogSink::OnLogMessage(const std::string& message,
                           LoggingSeverity severity) {
  // Drops the severity, so a sink that does not need it implements just the one-argument form.
  OnLogMessage(message);
}

void LogSink::OnLogMessage(const std::string& message,
                           LoggingSeverity severity,
                           const char* tag) {
  // The parentheses create a std::string first; tag + ": " alone would try to add two pointers.
  OnLogMessage(tag + (": " + message), severity);
}

LogLineBuilder& LogLineBuilder::operator<<(const char* text) {
  text_ += text ? text : "(null)";
  return *this;
}

LogLineBuilder& LogLineBuilder::operator<<(const std::string& text) {
  text_ += text;
  return *this;
}

LogLineBuilder& LogLineBuilder::operator<<(char c) {
  text_ += c;
  return *this;
}

LogLineBuilder& LogLineBuilder::operator<<(bool value) {
  return AppendSigned(value ? 1 : 0);
}

LogLineBuilder& LogLineBuilder::operator<<(const void* pointer) {
  char buffer[16];
  snprintf(buffer, sizeof(buffer), "%x",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)));
  text_ += buffer;
  return *this;
}

LogLineBuilder& LogLineBuilder::AppendSigned(long long value) {
  text_ += std::to_string(value);
  return *this;
}

LogLineBuilder& LogLineBuilder::AppendUnsigned(unsigned long long value) {
  text_ += std::to_string(value);
  return *this;
}

LogLineBuilder& LogLineBuilder::AppendDouble(double value) {
  char buffer[64];
  snprintf(buffer, sizeof(buffer), "%g", value);
  text_ += buffer;
  return *this;
}

LogMessage::LogMessage(const char* file, int line, LoggingSeverity severity)
    : LogMessage(file, line, severity, ERRCTX_NONE, 0) {}

LogMessage::LogMessage(const char* file,
                       int line,
                       LoggingSeverity severity,
                       LogErrorContext err_ctx,
                       int err)
    : severity_(severity), err_ctx_(err_ctx), err_(err) {
  if (g_thread_ids.load()) {
    builder_ << "[" << static_cast<long>(syscall(SYS_gettid)) << "] ";
  }
  if (file) {
    builder_ << "(" << FileBaseName(file) << ":" << line << "): ";
  }
}

LogMessage::~LogMessage() {
  if (err_ctx_ != ERRCTX_NONE)
    builder_ << " : " << ErrorContextText(err_ctx_, err_);
  builder_ << "\n";
  // Held while the sinks run, which keeps lines from interleaving. A sink must not log, add or
  // remove sinks from OnLogMessage, since this mutex is not recursive.
  std::lock_guard<std::mutex> lock(SinkLock());
  for (const SinkEntry& entry : Sinks()) {
    if (severity_ >= entry.min_severity)
      entry.sink->OnLogMessage(builder_.text(), severity_);
  }
}

void LogMessage::AddLogToStream(LogSink* sink, LoggingSeverity min_severity) {
  std::lock_guard<std::mutex> lock(SinkLock());
  Sinks().push_back(SinkEntry{sink, min_severity});
  UpdateMinSeverity();
}

// Takes the lock that dispatch holds, so once this returns no thread is still inside a call to the
// sink made from here.
void LogMessage::RemoveLogToStream(LogSink* sink) {
  std::lock_guard<std::mutex> lock(SinkLock());
  std::vector<SinkEntry>& sinks = Sinks();
  // Scans the whole list because a sink registered twice has two entries; erase returns the next
  // valid iterator.
  for (auto it = sinks.begin(); it != sinks.end();) {
    if (it->sink == sink)
      it = sinks.erase(it);
    else
      ++it;
  }
  UpdateMinSeverity();
}

void LogMessage::LogThreads(bool on) {
  g_thread_ids.store(on);
}

int LogMessage::GetMinLogSeverity() {
  return g_min_severity.load();
}

bool LogMessage::IsNoop(LoggingSeverity severity) {
  // Relaxed order is enough for an early filter, as the destructor compares the severity with each
  // sink again under the lock.
  return severity < g_min_severity.load(std::memory_order_relaxed);
}

}  // namespace rtc
