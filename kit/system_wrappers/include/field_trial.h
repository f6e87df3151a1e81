#ifndef SYSTEM_WRAPPERS_INCLUDE_FIELD_TRIAL_H_
#define SYSTEM_WRAPPERS_INCLUDE_FIELD_TRIAL_H_

#include <string>

// Process-wide behaviour switches, as "Name1/Value1/Name2/Value2/" text.
namespace webrtc {
namespace field_trial {

// Installs a copy of `trials_string` (null clears it). The installed copy is
// never changed in place, so a lookup on another thread sees either the old
// or the new text, never a mix.
void InitFieldTrialsFromString(const char* trials_string);
// The installed text, or empty.
std::string GetFieldTrialString();

// The value of the entry named exactly `name` (matched at an entry boundary),
// or empty.
std::string FindFullName(const std::string& name);
// The value begins with "Enabled" / "Disabled".
bool IsEnabled(const char* name);
bool IsDisabled(const char* name);

}  // namespace field_trial
}  // namespace webrtc

#endif  // SYSTEM_WRAPPERS_INCLUDE_FIELD_TRIAL_H_
