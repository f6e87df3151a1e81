#include "src/common/field_trial_switches.h"

#include <mutex>

#include "system_wrappers/include/field_trial.h"

namespace zelvo {
namespace {

std::mutex& RewriteLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::string& InstalledText() {
  static std::string* text = new std::string();
  return *text;
}

}  // namespace

constexpr char FieldTrialSwitches::kAec3[];
constexpr char FieldTrialSwitches::kMaintainResolution[];
constexpr char FieldTrialSwitches::kAudioRed[];
constexpr char FieldTrialSwitches::kRsFec[];
constexpr char FieldTrialSwitches::kRsFecAdvertised[];
constexpr char FieldTrialSwitches::kD3dCapturer[];
constexpr char FieldTrialSwitches::kApmMultiBand[];
constexpr char FieldTrialSwitches::kForceLowSamplerate[];

std::string FieldTrialSwitches::Rewrite(const std::string& text,
                                        const std::string& name,
                                        const std::string& value) {
  const size_t name_pos = name.empty() ? std::string::npos : text.find(name);
  if (name_pos == std::string::npos)
    return text + name + "/" + value + "/";

  std::string result = text;
  const size_t value_start = result.find('/', name_pos);
  if (value_start == std::string::npos) {
    // The text ends with the bare name: complete its entry.
    result += "/" + value + "/";
    return result;
  }
  const size_t value_end = result.find('/', value_start + 1);
  if (value_end == std::string::npos) {
    // An unterminated last value: replace it and close the entry, so that
    // the kit can read it.
    result.replace(value_start + 1, std::string::npos, value + "/");
    return result;
  }
  result.replace(value_start + 1, value_end - value_start - 1, value);
  return result;
}

void FieldTrialSwitches::Set(const std::string& name, bool enabled) {
  std::lock_guard<std::mutex> lock(RewriteLock());
  std::string text = Rewrite(webrtc::field_trial::GetFieldTrialString(), name,
                             enabled ? "Enabled" : "Disabled");
  // The kit keeps its own copy of what it is given, so the text stays valid
  // for its readers while it is replaced here.
  webrtc::field_trial::InitFieldTrialsFromString(text.c_str());
  InstalledText() = std::move(text);
}

std::string FieldTrialSwitches::Text() {
  std::lock_guard<std::mutex> lock(RewriteLock());
  return InstalledText();
}

}  // namespace zelvo
