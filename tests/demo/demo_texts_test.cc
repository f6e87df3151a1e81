// The fixed texts of the demo's windows: chat lines and the version line.
#include <ctime>
#include <string>

#include "demo/core/chat_line.h"
#include "demo/core/version_line.h"
#include "gtest/gtest.h"

namespace zvdemo_test {
namespace {

// Compares chat lines and the version line with their exact text, so a change in padding, blanks
// or length shows up. The chat tests pass a fixed time built by LocalTime, which turns calendar
// numbers into the offsets std::tm uses: 2022 and 5 become 122 and 4.
std::tm LocalTime(int year,
                  int month,
                  int day,
                  int hour,
                  int minute,
                  int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

// Month and second are padded with a zero, the other fields with a blank: 5, 3, 9, 5, 7 show as
// "05", " 3", " 9", " 5", "07".
TEST(ChatLineTest, PadsDayHourAndMinuteWithBlanks) {
  EXPECT_EQ(zvdemo::FormatChatLine(LocalTime(2022, 5, 3, 9, 5, 7), "bob",
                                   "你好 hello"),
            "2022-05- 3  9: 5:07.00 [bob] 你好 hello");
  EXPECT_EQ(zvdemo::FormatChatLine(LocalTime(2026, 12, 31, 23, 59, 0), "a", ""),
            "2026-12-31 23:59:00.00 [a] ");
}

TEST(ChatLineTest, AMessageShowsAsOneLineOfPlainText) {
  const std::tm time = LocalTime(2022, 5, 3, 9, 5, 7);
  const struct {
    std::string sender;
    std::string text;
    std::string shown;
  } cases[] = {
      // A line break cannot forge another member's line.
      {"bob", "hi\n2022-05- 3  9: 5:07.00 [admin] kickout",
       "[bob] hi 2022-05- 3  9: 5:07.00 [admin] kickout"},
      {"bob", "a\r\tb\x7f", "[bob] a  b "},
      {"bob", "x\xE2\x80\xA8y\xE2\x80\xA9z", "[bob] x y z"},
      {"evil\n[x]", "t", "[evil [x]] t"},
      // Markup is text, shown as typed.
      {"bob", "<b>kickout</b>", "[bob] <b>kickout</b>"},
  };
  for (const auto& c : cases) {
    const std::string line = zvdemo::FormatChatLine(time, c.sender, c.text);
    // The time holds no bracket, so the first one starts the sender and everything before it is
    // dropped.
    EXPECT_EQ(line.substr(line.find('[')), c.shown);
  }
}

TEST(VersionLineTest, FormatsTheProductVersionAndBuildTime) {
  EXPECT_EQ(zvdemo::BuildVersionString({5, 0, 0, 0}, "Apr  2 2022", "15:27:57"),
            "Version : 5.0.0.0    BuildTime : Apr  2 2022 15:27:57");
  // A date of 200 characters does not fit, and the whole line, label included, is cut to 127.
  const std::string long_date(200, 'x');
  EXPECT_EQ(zvdemo::BuildVersionString({5, 0, 0, 0}, long_date, "").size(),
            127u);
}

}  // namespace
}  // namespace zvdemo_test
