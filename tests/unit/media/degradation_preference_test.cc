/*
 * Runs GetDegradationPreference over a table of field trial strings and arguments and compares
 * each answer with the expected preference. The trial string is process-wide state, so each row
 * installs its own before the call and the test installs another one when it ends.
 */
#include "media/engine/degradation_preference.h"

#include "gtest/gtest.h"
#include "system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

using webrtc::DegradationPreference;

// The rows show what outranks what: with the MaintainResolution trial enabled, BALANCED becomes
// MAINTAIN_RESOLUTION, but MAINTAIN_FRAMERATE in the parameters stays as it is, and cpu_overuse
// false gives DISABLED.
TEST(DegradationPreferenceTest, ChoiceOrder) {
  const struct {
    const char* trials;
    DegradationPreference parameters;
    bool cpu_overuse;
    bool screencast;
    DegradationPreference expected;
  } cases[] = {
      {"WebRTC-Video-MaintainResolutionDegradation/Enabled/",
       DegradationPreference::BALANCED, true, false,
       DegradationPreference::MAINTAIN_RESOLUTION},
      {"", DegradationPreference::BALANCED, true, false,
       DegradationPreference::MAINTAIN_FRAMERATE},
      {"WebRTC-Video-BalancedDegradation/Enabled/",
       DegradationPreference::BALANCED, true, false,
       DegradationPreference::BALANCED},
      {"WebRTC-Video-MaintainResolutionDegradation/Enabled/",
       DegradationPreference::MAINTAIN_FRAMERATE, true, false,
       DegradationPreference::MAINTAIN_FRAMERATE},
      {"WebRTC-Video-MaintainResolutionDegradation/Enabled/",
       DegradationPreference::BALANCED, false, false,
       DegradationPreference::DISABLED},
      {"", DegradationPreference::BALANCED, true, true,
       DegradationPreference::MAINTAIN_RESOLUTION},
  };
  for (const auto& c : cases) {
    webrtc::field_trial::InitFieldTrialsFromString(c.trials);
    // The trial string is streamed on failure because it is what tells most rows apart.
    EXPECT_EQ(c.expected, GetDegradationPreference(c.parameters, c.cpu_overuse,
                                                   c.screencast))
        << c.trials;
  }
  webrtc::field_trial::InitFieldTrialsFromString("");
}

}  // namespace
}  // namespace cricket
