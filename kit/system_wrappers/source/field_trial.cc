#include "system_wrappers/include/field_trial.h"

#include <memory>
#include <mutex>

namespace webrtc {
namespace field_trial {
namespace {

std::mutex& TrialsLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// Readers take a reference to the installed text; installing swaps in a new
// one, so a reader keeps an unchanged copy for as long as it looks at it.
std::shared_ptr<const std::string>& InstalledTrials() {
  static auto* trials = new std::shared_ptr<const std::string>();
  return *trials;
}

std::shared_ptr<const std::string> CurrentTrials() {
  std::lock_guard<std::mutex> lock(TrialsLock());
  return InstalledTrials();
}

}  // namespace

void InitFieldTrialsFromString(const char* trials_string) {
  std::shared_ptr<const std::string> trials;
  if (trials_string)
    trials = std::make_shared<const std::string>(trials_string);
  std::lock_guard<std::mutex> lock(TrialsLock());
  InstalledTrials() = std::move(trials);
}

std::string GetFieldTrialString() {
  std::shared_ptr<const std::string> trials = CurrentTrials();
  return trials ? *trials : std::string();
}

std::string FindFullName(const std::string& name) {
  std::shared_ptr<const std::string> trials = CurrentTrials();
  if (!trials || name.empty())
    return std::string();
  const std::string& text = *trials;
  // Walk "Name/Value/" pairs from the start so that a name only matches a
  // whole entry name, never a prefix of a longer one.
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t name_end = text.find('/', pos);
    if (name_end == std::string::npos)
      break;
    const size_t value_end = text.find('/', name_end + 1);
    if (value_end == std::string::npos)
      break;
    if (text.compare(pos, name_end - pos, name) == 0 &&
        name_end - pos == name.size())
      return text.substr(name_end + 1, value_end - name_end - 1);
    pos = value_end + 1;
  }
  return std::string();
}

bool IsEnabled(const char* name) {
  return FindFullName(name).find("Enabled") == 0;
}

bool IsDisabled(const char* name) {
  return FindFullName(name).find("Disabled") == 0;
}

}  // namespace field_trial
}  // namespace webrtc
