#include "src/common/field_trial_switches.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "system_wrappers/include/field_trial.h"

namespace zelvo {
namespace {

using S = FieldTrialSwitches;

class FieldTrialSwitchesTest : public ::testing::Test {
 protected:
  FieldTrialSwitchesTest() {
    webrtc::field_trial::InitFieldTrialsFromString("");
  }
  ~FieldTrialSwitchesTest() override {
    webrtc::field_trial::InitFieldTrialsFromString(nullptr);
  }

  // What the engine start-up and the factory set-up do with the default
  // setting.
  static void RunStartUp() {
    S::Set(S::kAec3, true);
    S::Set(S::kMaintainResolution, false);
    S::Set(S::kAudioRed, true);
    S::Set(S::kRsFec, true);
    S::Set(S::kRsFecAdvertised, true);
    S::Set(S::kApmMultiBand, false);
    S::Set(S::kForceLowSamplerate, true);
  }
};

constexpr char kStartUpText[] =
    "ZVRTC-EnableAEC/Enabled/"
    "WebRTC-Video-MaintainResolutionDegradation/Disabled/"
    "WebRTC-AudioRedEnabled/Enabled/WebRTC-RSFEC-01/Enabled/"
    "WebRTC-RSFEC-01-Advertised/Enabled/ZVRTC-DisableApmMultiBand/Disabled/"
    "ZVRTC-EnableForceLowSamplerate/Enabled/";

TEST_F(FieldTrialSwitchesTest, RewriteRule) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"", "A", "Enabled", "A/Enabled/"},
      {"A/Enabled/", "A", "Enabled", "A/Enabled/"},
      {"A/Enabled/B/Enabled/", "B", "Disabled", "A/Enabled/B/Disabled/"},
      {"A/Enabled/", "B", "Disabled", "A/Enabled/B/Disabled/"},
      // A plain substring search: the first occurrence wins.
      {"WebRTC-RSFEC-01/Enabled/WebRTC-RSFEC-01-Advertised/Enabled/",
       "WebRTC-RSFEC-01", "Disabled",
       "WebRTC-RSFEC-01/Disabled/WebRTC-RSFEC-01-Advertised/Enabled/"},
      {"WebRTC-RSFEC-01/Disabled/WebRTC-RSFEC-01-Advertised/Enabled/",
       "WebRTC-RSFEC-01-Advertised", "Disabled",
       "WebRTC-RSFEC-01/Disabled/WebRTC-RSFEC-01-Advertised/Disabled/"},
      // Texts that someone else left unterminated are closed again.
      {"A/Enabled", "A", "Disabled", "A/Disabled/"},
      {"X/1/A", "A", "Enabled", "X/1/A/Enabled/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, S::Rewrite(c.text, c.name, c.value))
        << c.text << " " << c.name;
  }
}

TEST_F(FieldTrialSwitchesTest, StartUpTextAndServerWithoutRsFec) {
  S::Set(S::kAec3, true);
  EXPECT_EQ("ZVRTC-EnableAEC/Enabled/", S::Text());

  RunStartUp();
  EXPECT_EQ(kStartUpText, S::Text());
  EXPECT_EQ(kStartUpText, webrtc::field_trial::GetFieldTrialString());
  EXPECT_TRUE(webrtc::field_trial::IsEnabled("WebRTC-RSFEC-01"));

  // A server without an RS-FEC payload type turns both off, one at a time.
  S::Set(S::kRsFec, false);
  EXPECT_TRUE(webrtc::field_trial::IsDisabled("WebRTC-RSFEC-01"));
  EXPECT_TRUE(webrtc::field_trial::IsEnabled("WebRTC-RSFEC-01-Advertised"));
  S::Set(S::kRsFecAdvertised, false);
  EXPECT_TRUE(webrtc::field_trial::IsDisabled("WebRTC-RSFEC-01-Advertised"));
  std::string expected = kStartUpText;
  expected.replace(expected.find("RSFEC-01/Enabled"), 16, "RSFEC-01/Disabled");
  expected.replace(expected.find("Advertised/Enabled"), 18,
                   "Advertised/Disabled");
  EXPECT_EQ(expected, S::Text());

  // The next engine start-up turns them on again in place.
  RunStartUp();
  EXPECT_EQ(kStartUpText, S::Text());

  // A window-capture switch flips in place on every screen track.
  S::Set(S::kD3dCapturer, true);
  S::Set(S::kD3dCapturer, false);
  EXPECT_EQ(std::string(kStartUpText) + "ZVRTC-EnableD3dCapturer/Disabled/",
            S::Text());
}

TEST_F(FieldTrialSwitchesTest, ConcurrentRewritesLoseNothing) {
  const std::vector<std::string> names = {"T-A", "T-B", "T-C", "T-D"};
  std::vector<std::thread> threads;
  for (const std::string& name : names) {
    threads.emplace_back([name] {
      for (int i = 0; i < 200; ++i)
        S::Set(name, i % 2 == 1);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Every entry is there exactly once with its last value; entry order
  // depends on which thread came first.
  const std::string text = S::Text();
  for (const std::string& name : names) {
    EXPECT_TRUE(webrtc::field_trial::IsEnabled(name.c_str())) << name;
    EXPECT_NE(std::string::npos, text.find(name + "/Enabled/")) << text;
  }
  EXPECT_EQ(names.size() * std::string("T-A/Enabled/").size(), text.size());
}

}  // namespace
}  // namespace zelvo
