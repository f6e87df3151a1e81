/*
 * Checks how switches are looked up in a text of name/value/ pairs, and how that text is
 * installed. The text is global to the process, so the fixture clears it after each test and each
 * test installs its own.
 */
#include "system_wrappers/include/field_trial.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

class FieldTrialTest : public ::testing::Test {
 protected:
  ~FieldTrialTest() override {
    field_trial::InitFieldTrialsFromString(nullptr);
  }
};

TEST_F(FieldTrialTest, FindsWholeEntriesOnly) {
  // One name is a prefix of another, so a plain substring search would return the wrong value.
  // "Enabled" is present only as a value and must not be found as a name, while "Enabled-extra"
  // still counts as enabled.
  field_trial::InitFieldTrialsFromString(
      "WebRTC-RSFEC-01-Advertised/Enabled/WebRTC-RSFEC-01/Disabled/"
      "ZVRTC-EnableAEC/Enabled-extra/");
  struct Case {
    const char* name;
    const char* value;
    bool enabled;
    bool disabled;
  } cases[] = {
      {"WebRTC-RSFEC-01", "Disabled", false, true},
      {"WebRTC-RSFEC-01-Advertised", "Enabled", true, false},
      {"ZVRTC-EnableAEC", "Enabled-extra", true, false},
      {"WebRTC-RSFEC", "", false, false},
      {"Enabled", "", false, false},
      {"Missing", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(field_trial::FindFullName(c.name), c.value);
    EXPECT_EQ(field_trial::IsEnabled(c.name), c.enabled);
    EXPECT_EQ(field_trial::IsDisabled(c.name), c.disabled);
  }
}

TEST_F(FieldTrialTest, InstalledTextIsACopy) {
  std::string text = "A/Enabled/";
  field_trial::InitFieldTrialsFromString(text.c_str());
  text[2] = 'X';
  EXPECT_EQ(field_trial::FindFullName("A"), "Enabled");
  EXPECT_EQ(field_trial::GetFieldTrialString(), "A/Enabled/");
}

TEST_F(FieldTrialTest, MalformedTextFindsNothingPastTheBreak) {
  // B's value lacks its closing slash, so B reads as absent while the complete entry before it
  // still works.
  field_trial::InitFieldTrialsFromString("A/Enabled/B/Dis");
  EXPECT_EQ(field_trial::FindFullName("A"), "Enabled");
  EXPECT_EQ(field_trial::FindFullName("B"), "");
}

TEST_F(FieldTrialTest, ReadersNeverSeeAHalfWrittenText) {
  const std::string a = "Switch/Enabled/Other/Disabled/";
  const std::string b = "Other/Enabled/Switch/Disabled/";
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  // Installed before the reader starts: before it, every switch reads as
  // absent, which is no half-written text.
  field_trial::InitFieldTrialsFromString(a.c_str());
  std::thread reader([&] {
    while (!stop) {
      std::string value = field_trial::FindFullName("Switch");
      // Both texts define Switch, so any other value, an empty one included, means the reader saw
      // a mix of the two.
      if (value != "Enabled" && value != "Disabled")
        ++bad;
    }
  });
  for (int i = 0; i < 20000; ++i)
    field_trial::InitFieldTrialsFromString((i % 2 ? a : b).c_str());
  stop = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace webrtc
