/*
 * Captures the lines RTC_LOG hands to its sinks and compares their text, then checks which sinks
 * get a line and in what order. Sinks and the thread id switch are global to the process, so each
 * test has to undo what it sets, or later tests see extra output and a different minimum severity.
 */
#include "rtc_base/logging.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

class CapturingSink : public LogSink {
 public:
  void OnLogMessage(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override { LogMessage::AddLogToStream(&sink_, LS_VERBOSE); }
  void TearDown() override {
    // The sink is a member of the fixture and dies with it, so it must be unregistered before
    // that.
    LogMessage::RemoveLogToStream(&sink_);
    LogMessage::LogThreads(false);
  }
  CapturingSink sink_;
};

TEST_F(LoggingTest, LineCarriesBaseNameLineAndPieces) {
  const char* null_text = nullptr;
  // The log statement must stay on the very next line, or the expected number is wrong.
  int line = __LINE__ + 1;
  RTC_LOG(LS_INFO) << "zelvo::ZVRTC::Init " << null_text << " n:" << -42
                   << " u:" << 7u << " f:" << 0.5 << " b:" << true;
  ASSERT_EQ(sink_.lines.size(), 1u);
  EXPECT_EQ(sink_.lines[0],
            "(logging_test.cc:" + std::to_string(line) +
                "): zelvo::ZVRTC::Init (null) n:-42 u:7 f:0.5 b:1\n");
}

TEST_F(LoggingTest, PointersPrintLow32BitsInLowerCaseHex) {
  // The upper half, 12345678, is lost, so different pointers can print alike.
  RTC_LOG(LS_INFO) << reinterpret_cast<void*>(0x12345678ABCDEF01ULL);
  ASSERT_EQ(sink_.lines.size(), 1u);
  EXPECT_NE(sink_.lines[0].find("): abcdef01\n"), std::string::npos);
}

TEST_F(LoggingTest, ThreadIdPrefixWhenSwitchedOn) {
  LogMessage::LogThreads(true);
  RTC_LOG(LS_WARNING) << "x";
  ASSERT_EQ(sink_.lines.size(), 1u);
  // The id is the kernel's thread id, not the pthread handle.
  const std::string expected_prefix =
      "[" + std::to_string(static_cast<long>(syscall(SYS_gettid))) + "] (";
  EXPECT_EQ(sink_.lines[0].rfind(expected_prefix, 0), 0u) << sink_.lines[0];
}

TEST_F(LoggingTest, ErrorContexts) {
  // ENOENT is 2 on Linux, printed as eight hex digits before its text.
  RTC_LOG_ERRNO_EX(LS_ERROR, ENOENT) << "open";
  RTC_LOG_SYSERR(LS_ERROR, 0x7ABCDEF0) << "call";
  ASSERT_EQ(sink_.lines.size(), 2u);
  EXPECT_NE(
      sink_.lines[0].find("open : [0x00000002] No such file or directory\n"),
      std::string::npos);
  // A system code without a text ends with the code alone.
  EXPECT_NE(sink_.lines[1].find("call : [0x7ABCDEF0]\n"), std::string::npos)
      << sink_.lines[1];
}

TEST(LoggingSeverityTest, SinksGetLinesAtOrAboveTheirMinimumInOrder) {
  struct OrderSink : LogSink {
    OrderSink(std::vector<std::string>* order, std::string name)
        : order(order), name(std::move(name)) {}
    void OnLogMessage(const std::string& line) override {
      order->push_back(name);
    }
    std::vector<std::string>* order;
    std::string name;
  };
  std::vector<std::string> order;
  OrderSink warn(&order, "warn"), info(&order, "info");
  // With no sink registered the minimum is LS_NONE; a sink left by an earlier test would fail
  // here.
  EXPECT_EQ(LogMessage::GetMinLogSeverity(), LS_NONE);
  LogMessage::AddLogToStream(&warn, LS_WARNING);
  LogMessage::AddLogToStream(&info, LS_INFO);
  EXPECT_EQ(LogMessage::GetMinLogSeverity(), LS_INFO);
  RTC_LOG(LS_VERBOSE) << "dropped";
  RTC_LOG(LS_INFO) << "info only";
  RTC_LOG(LS_ERROR) << "both";
  // The first "info" is from the info line. The error reaches both sinks in the order they were
  // added, "warn" then "info", and the verbose line reaches neither.
  EXPECT_EQ(order, (std::vector<std::string>{"info", "warn", "info"}));
  LogMessage::RemoveLogToStream(&info);
  EXPECT_EQ(LogMessage::GetMinLogSeverity(), LS_WARNING);
  LogMessage::RemoveLogToStream(&warn);
  EXPECT_EQ(LogMessage::GetMinLogSeverity(), LS_NONE);
}

TEST(LogSinkTest, TagFormPrefixesTag) {
  CapturingSink sink;
  // The cast is needed because the one-argument override in CapturingSink hides the base class's
  // other overloads. The base version adds the tag and passes the result to that override.
  static_cast<LogSink&>(sink).OnLogMessage("line", LS_INFO, "Tag");
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "Tag: line");
}

}  // namespace
}  // namespace rtc
