/*
 * Runs the native log against real files in a temporary directory and reads them back to check the
 * text. The tests either install the process-wide sink with InitNativeLog and write through
 * RTC_LOG, or call a KSLogStream directly. Files are read while the log still has them open, so a
 * line must have reached the file by the time the logging call returns.
 */
#include "src/common/ks_log_stream.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "rtc_base/logging.h"

namespace zelvo {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class KSLogStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char dir[] = "/tmp/zvlogXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/rtc.log";
  }
  void TearDown() override {
    // The sink goes first, so that nothing logs to the file while it is removed. The thread id
    // switch is global and would otherwise change the lines of later tests.
    UninitNativeLog();
    rtc::LogMessage::LogThreads(false);
    unlink(path_.c_str());
    // rmdir removes only an empty directory, so a test that creates further files must delete them
    // itself.
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(KSLogStreamTest, LinesGetTheLocalTimePrefix) {
  ASSERT_EQ(InitNativeLog(path_.c_str(), rtc::LS_INFO, false), 0);
  rtc::LogMessage::LogThreads(true);
  RTC_LOG(LS_INFO) << "zelvo::Test::Run hello";
  RTC_LOG(LS_VERBOSE) << "zelvo::Test::Run hidden";
  const std::string text = ReadAll(path_);
  const std::regex line(
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\[\\d+\\] "
      "\\(ks_log_stream_test\\.cc:\\d+\\): zelvo::Test::Run hello\n");
  EXPECT_TRUE(std::regex_search(text, line)) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  // The sink's own creation line is written too.
  EXPECT_NE(text.find("New Log Stream success, log stream ptr:"),
            std::string::npos);
}

TEST_F(KSLogStreamTest, SeverityNoneCreatesAnEmptyFile) {
  ASSERT_EQ(InitNativeLog(path_.c_str(), rtc::LS_NONE, false), 0);
  RTC_LOG(LS_ERROR) << "not written";
  // ReadAll also returns an empty string for a missing file, so existence needs its own check.
  EXPECT_EQ(access(path_.c_str(), F_OK), 0);
  EXPECT_EQ(ReadAll(path_), "");
}

TEST_F(KSLogStreamTest, UnopenablePathStillGivesAWorkingSink) {
  const std::string bad = dir_ + "/missing/dir/rtc.log";
  // Success is reported although the file can't be opened, so a zero result doesn't prove that
  // lines reach a file. A null path is accepted in the same way.
  EXPECT_EQ(InitNativeLog(bad.c_str(), rtc::LS_INFO, false), 0);
  EXPECT_EQ(InitNativeLog(nullptr, rtc::LS_INFO, false), 0);
}

TEST_F(KSLogStreamTest, ReplacingTheSinkTruncatesOrAppends) {
  ASSERT_EQ(InitNativeLog(path_.c_str(), rtc::LS_INFO, false), 0);
  RTC_LOG(LS_INFO) << "first";
  // The last argument chooses appending; with false, as in the third call, the old contents are
  // lost.
  ASSERT_EQ(InitNativeLog(path_.c_str(), rtc::LS_INFO, true), 0);
  RTC_LOG(LS_INFO) << "second";
  std::string text = ReadAll(path_);
  EXPECT_NE(text.find("first"), std::string::npos);
  EXPECT_NE(text.find("second"), std::string::npos);
  ASSERT_EQ(InitNativeLog(path_.c_str(), rtc::LS_INFO, false), 0);
  text = ReadAll(path_);
  EXPECT_EQ(text.find("first"), std::string::npos);
}

// The rewind: at the 100th line after the file passed its limit, writing
// continues at the start after the notice; older bytes beyond stay.
class KSLogStreamRewindTest
    : public KSLogStreamTest,
      public ::testing::WithParamInterface<const char*> {};

// The append modes matter because their writes go to the end of the file whatever the position, so
// seeking to the start isn't enough there.
TEST_P(KSLogStreamRewindTest, RewindsInEveryOpenMode) {
  { std::ofstream seed(path_); }
  FILE* file = fopen(path_.c_str(), GetParam());
  ASSERT_NE(file, nullptr);
  const int64_t limit = 4000;
  KSLogStream stream(file, limit);
  // With the 23-character time prefix and the newline a line takes 84 bytes, so the limit is
  // passed by the 48th line (48 * 84 = 4032) and the check still waits for the 100th.
  const std::string filler(60, 'x');
  int written = 0;
  // 99 lines: no size check yet, even past the limit.
  for (; written < 99; ++written)
    stream.OnLogMessage(filler + "\n");
  stream.OnLogMessage("line-100\n");
  const std::string text = ReadAll(path_);
  EXPECT_EQ(text.rfind("Log file too large, reset!\n", 0), 0u) << GetParam();
  // sizeof counts the terminating null, which isn't in the file.
  const size_t after_notice = sizeof("Log file too large, reset!\n") - 1;
  // Time prefix (23 characters) then the line, right after the notice.
  EXPECT_EQ(text.compare(after_notice + 23, 9, "line-100\n"), 0) << GetParam();
  // The file keeps its old length: the old bytes beyond the new end stay.
  EXPECT_GE(static_cast<int64_t>(text.size()), limit);
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         KSLogStreamRewindTest,
                         ::testing::Values("w+", "a+", "a", "w"));

TEST(FormatTest, FormatStringCutsAt127Characters) {
  const std::string long_text(300, 'a');
  // The rest is dropped without any sign to the caller.
  EXPECT_EQ(FormatString("%s", long_text.c_str()), std::string(127, 'a'));
  EXPECT_EQ(FormatString("%d-%s", 5, "x"), "5-x");
}

// This shape is 23 characters long, the prefix length the rewind test counts on.
TEST(FormatTest, LogTimeHasTheFixedShape) {
  EXPECT_TRUE(std::regex_match(
      FormatLogTime(),
      std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}")));
}

}  // namespace
}  // namespace zelvo
