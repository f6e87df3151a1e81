/*
 * Lets a test search the text of what WebRTC logs, from LS_VERBOSE up, within a scope; messages
 * are joined in order of arrival with nothing put between them.
 */
#ifndef TESTS_UNIT_SDP_LOG_COLLECTOR_H_
#define TESTS_UNIT_SDP_LOG_COLLECTOR_H_

#include <string>

#include "rtc_base/logging.h"

// Collects every log line written while it lives.
class LogCollector : public rtc::LogSink {
 public:
  LogCollector() { rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE); }
  ~LogCollector() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override { text_ += message; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

#endif  // TESTS_UNIT_SDP_LOG_COLLECTOR_H_
