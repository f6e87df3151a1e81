#ifndef RTC_BASE_LOGGING_H_
#define RTC_BASE_LOGGING_H_

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace rtc {

// Severities in increasing order; LS_NONE as a minimum lets no line through.
enum LoggingSeverity {
  LS_VERBOSE = 0,
  LS_INFO = 1,
  LS_WARNING = 2,
  LS_ERROR = 3,
  LS_NONE = 4,
};

enum LogErrorContext {
  ERRCTX_NONE,
  ERRCTX_ERRNO,   // the runtime's text for an errno value
  ERRCTX_SYSTEM,  // the system's message text for an error code
};

// Receives finished log lines. The logging calls the two-argument form, one
// line at a time, under its global lock.
class LogSink {
 public:
  LogSink() = default;
  virtual ~LogSink();
  virtual void OnLogMessage(const std::string& message) = 0;
  virtual void OnLogMessage(const std::string& message,
                            LoggingSeverity severity);
  virtual void OnLogMessage(const std::string& message,
                            LoggingSeverity severity,
                            const char* tag);
};

// Collects the pieces of one line: texts ("(null)" for a null text), integers
// in decimal, floating-point numbers as "%g", pointers as the low 32 bits of
// the address in lower-case hexadecimal.
class LogLineBuilder {
 public:
  LogLineBuilder& operator<<(const char* text);
  LogLineBuilder& operator<<(char* text) {
    return *this << static_cast<const char*>(text);
  }
  LogLineBuilder& operator<<(const std::string& text);
  LogLineBuilder& operator<<(char c);
  LogLineBuilder& operator<<(bool value);
  LogLineBuilder& operator<<(signed char value) { return AppendSigned(value); }
  LogLineBuilder& operator<<(unsigned char value) {
    return AppendUnsigned(value);
  }
  LogLineBuilder& operator<<(short value) { return AppendSigned(value); }
  LogLineBuilder& operator<<(unsigned short value) {
    return AppendUnsigned(value);
  }
  LogLineBuilder& operator<<(int value) { return AppendSigned(value); }
  LogLineBuilder& operator<<(unsigned int value) {
    return AppendUnsigned(value);
  }
  LogLineBuilder& operator<<(long value) { return AppendSigned(value); }
  LogLineBuilder& operator<<(unsigned long value) {
    return AppendUnsigned(value);
  }
  LogLineBuilder& operator<<(long long value) { return AppendSigned(value); }
  LogLineBuilder& operator<<(unsigned long long value) {
    return AppendUnsigned(value);
  }
  LogLineBuilder& operator<<(float value) {
    return AppendDouble(static_cast<double>(value));
  }
  LogLineBuilder& operator<<(double value) { return AppendDouble(value); }
  LogLineBuilder& operator<<(long double value) {
    return AppendDouble(static_cast<double>(value));
  }
  LogLineBuilder& operator<<(const void* pointer);
  LogLineBuilder& operator<<(void* pointer) {
    return *this << static_cast<const void*>(pointer);
  }
  template <typename T>
  LogLineBuilder& operator<<(T* pointer) {
    return *this << static_cast<const void*>(pointer);
  }
  template <typename T,
            typename std::enable_if<std::is_enum<T>::value>::type* = nullptr>
  LogLineBuilder& operator<<(T value) {
    return AppendSigned(static_cast<long long>(value));
  }
  // Anything else that can be written to a std::ostream.
  template <typename T,
            typename std::enable_if<
                !std::is_enum<T>::value && !std::is_arithmetic<T>::value &&
                !std::is_pointer<T>::value>::type* = nullptr>
  LogLineBuilder& operator<<(const T& value) {
    std::ostringstream os;
    os << value;
    text_ += os.str();
    return *this;
  }

  std::string& text() { return text_; }

 private:
  LogLineBuilder& AppendSigned(long long value);
  LogLineBuilder& AppendUnsigned(unsigned long long value);
  LogLineBuilder& AppendDouble(double value);

  std::string text_;
};

// One log call: the line is finished and handed to the sinks when the object
// goes out of scope.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LoggingSeverity severity);
  LogMessage(const char* file,
             int line,
             LoggingSeverity severity,
             LogErrorContext err_ctx,
             int err);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  LogLineBuilder& stream() { return builder_; }

  // Registers a sink for lines at or above `min_severity`, in registration
  // order, and recomputes the overall minimum.
  static void AddLogToStream(LogSink* sink, LoggingSeverity min_severity);
  static void RemoveLogToStream(LogSink* sink);
  static void LogThreads(bool on);
  // The smallest minimum of every sink; LS_NONE while none is registered.
  static int GetMinLogSeverity();
  static bool IsNoop(LoggingSeverity severity);

 private:
  LoggingSeverity severity_;
  LogErrorContext err_ctx_;
  int err_;
  LogLineBuilder builder_;
};

// The library's own names for the same operations.
inline void AddLogSink(LogSink* sink, LoggingSeverity min_severity) {
  LogMessage::AddLogToStream(sink, min_severity);
}
inline void RemoveLogSink(LogSink* sink) {
  LogMessage::RemoveLogToStream(sink);
}
inline void SetLogThreadIds(bool on) {
  LogMessage::LogThreads(on);
}
inline int GetMinLogSeverity() {
  return LogMessage::GetMinLogSeverity();
}

// Lets the logging macros be used as expressions of type void.
class LogMessageVoidify {
 public:
  void operator&(LogLineBuilder&) {}
};

}  // namespace rtc

#define RTC_LOG_FILE_LINE(sev, file, line) \
  rtc::LogMessage::IsNoop(sev)             \
      ? (void)0                            \
      : rtc::LogMessageVoidify() & rtc::LogMessage(file, line, sev).stream()

#define RTC_LOG(sev) RTC_LOG_FILE_LINE(rtc::sev, __FILE__, __LINE__)
// Severity given as a value rather than an enumerator name.
#define RTC_LOG_V(sev) RTC_LOG_FILE_LINE(sev, __FILE__, __LINE__)

#define RTC_LOG_E(sev, ctx, err)                                             \
  rtc::LogMessage::IsNoop(rtc::sev)                                          \
      ? (void)0                                                              \
      : rtc::LogMessageVoidify() & rtc::LogMessage(__FILE__, __LINE__,       \
                                                   rtc::sev,                 \
                                                   rtc::ERRCTX_##ctx, (err)) \
                                       .stream()
#define RTC_LOG_ERRNO_EX(sev, err) RTC_LOG_E(sev, ERRNO, err)
#define RTC_LOG_ERRNO(sev) RTC_LOG_ERRNO_EX(sev, errno)
#define RTC_LOG_SYSERR(sev, err) RTC_LOG_E(sev, SYSTEM, err)

#endif  // RTC_BASE_LOGGING_H_
