/*
 * Converts between a merge configuration and the raw control values of the settings dialog. Three
 * tables pair a control id with a pointer to the member it edits, and both directions loop over
 * the same tables, so a plain field added there is shown and read back alike. The bitrate and the
 * two drop-downs need a conversion and are handled by hand in FromConfig and ApplyTo.
 */
#include "demo/core/merge_settings_form.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "demo/core/decimal_text.h"

namespace zvdemo {
namespace {

// The minimum and maximum bitrate of the stream sit this far around it.
constexpr int64_t kBitrateSpanBps = 200000;

struct NumberField {
  int control;
  int MergeStreamingConfig::*field;
};

// Number and text controls share the form's edits map, so an id may stand only once across both
// tables; a second entry would overwrite the first one's text.
constexpr NumberField kNumberFields[] = {
    {MergeSettingsForm::kWidth, &MergeStreamingConfig::width},
    {MergeSettingsForm::kHeight, &MergeStreamingConfig::height},
    {MergeSettingsForm::kFps, &MergeStreamingConfig::fps},
    {MergeSettingsForm::kWatermarkWidth,
     &MergeStreamingConfig::watermark_width},
    {MergeSettingsForm::kWatermarkHeight,
     &MergeStreamingConfig::watermark_height},
    {MergeSettingsForm::kWatermarkX, &MergeStreamingConfig::watermark_x},
    {MergeSettingsForm::kWatermarkY, &MergeStreamingConfig::watermark_y},
    {MergeSettingsForm::kBackgroundWidth,
     &MergeStreamingConfig::background_width},
    {MergeSettingsForm::kBackgroundHeight,
     &MergeStreamingConfig::background_height},
    {MergeSettingsForm::kBackgroundX, &MergeStreamingConfig::background_x},
    {MergeSettingsForm::kBackgroundY, &MergeStreamingConfig::background_y},
    {MergeSettingsForm::kLocalWidth, &MergeStreamingConfig::local_width},
    {MergeSettingsForm::kLocalHeight, &MergeStreamingConfig::local_height},
    {MergeSettingsForm::kLocalX, &MergeStreamingConfig::local_x},
    {MergeSettingsForm::kLocalY, &MergeStreamingConfig::local_y},
    {MergeSettingsForm::kRemoteWidth, &MergeStreamingConfig::remote_width},
    {MergeSettingsForm::kRemoteHeight, &MergeStreamingConfig::remote_height},
    {MergeSettingsForm::kRemoteX, &MergeStreamingConfig::remote_x},
    {MergeSettingsForm::kRemoteY, &MergeStreamingConfig::remote_y},
};

struct TextField {
  int control;
  std::string MergeStreamingConfig::*field;
};

constexpr TextField kTextFields[] = {
    {MergeSettingsForm::kPublishUrl, &MergeStreamingConfig::publish_url},
    {MergeSettingsForm::kWatermarkUrl, &MergeStreamingConfig::watermark_url},
    {MergeSettingsForm::kBackgroundUrl, &MergeStreamingConfig::background_url},
};

struct CheckField {
  int control;
  bool MergeStreamingConfig::*field;
};

constexpr CheckField kCheckFields[] = {
    {MergeSettingsForm::kLocalAudio, &MergeStreamingConfig::local_audio},
    {MergeSettingsForm::kLocalVideo, &MergeStreamingConfig::local_video},
    {MergeSettingsForm::kRemoteAudio, &MergeStreamingConfig::remote_audio},
    {MergeSettingsForm::kRemoteVideo, &MergeStreamingConfig::remote_video},
};

// Modes 0 to 2 have a drop-down entry; FromConfig shows any other value as selection 0.
constexpr int kStretchModes = 3;

// Saturates instead of wrapping: 3000000000 becomes INT_MAX.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

MergeSettingsForm MergeSettingsForm::FromConfig(
    const MergeStreamingConfig& config) {
  MergeSettingsForm form;
  for (const TextField& text : kTextFields)
    form.edits[text.control] = config.*text.field;
  for (const NumberField& number : kNumberFields)
    form.edits[number.control] = std::to_string(config.*number.field);
  // The edit holds whole kilobits, so the division drops the rest: 800999 shows as "800" and comes
  // back from ApplyTo as 800000.
  form.edits[kBitrateKbps] = std::to_string(config.bitrate / 1000);
  for (const CheckField& check : kCheckFields)
    form.checks[check.control] = config.*check.field;
  // The drop-downs show what the configuration holds, so that confirming
  // an unchanged dialog keeps it.
  form.stretch_selection =
      config.stretch_mode >= 0 && config.stretch_mode < kStretchModes
          ? config.stretch_mode
          : 0;
  form.hold_selection = config.hold_last_frame ? 1 : 0;
  return form;
}

void MergeSettingsForm::ApplyTo(MergeStreamingConfig* config) const {
  // A control without an entry reads as empty text, the same as an edit the user cleared. The
  // lookup uses find because operator[] would insert and can't be called in a const method.
  auto edit = [this](int control) {
    auto it = edits.find(control);
    return it == edits.end() ? std::string() : it->second;
  };
  for (const TextField& text : kTextFields)
    config->*text.field = edit(text.control);
  for (const NumberField& number : kNumberFields)
    config->*number.field = ReadDecimal(edit(number.control));
  // Widened before multiplying, since a typed 3000000 gives 3000000000, which doesn't fit an int.
  const int64_t bitrate =
      static_cast<int64_t>(ReadDecimal(edit(kBitrateKbps))) * 1000;
  config->bitrate = ClampToInt(bitrate);
  // The lower bound stops at zero: 800 kbps gives 600000 to 1000000, while 100 kbps gives 0 to
  // 300000. Both bounds come from the unclamped bitrate.
  config->min_bitrate =
      ClampToInt(std::max<int64_t>(0, bitrate - kBitrateSpanBps));
  config->max_bitrate = ClampToInt(bitrate + kBitrateSpanBps);
  for (const CheckField& check : kCheckFields) {
    // A box without an entry counts as unchecked.
    auto it = checks.find(check.control);
    config->*check.field = it != checks.end() && it->second;
  }
  config->stretch_mode = stretch_selection;
  config->hold_last_frame = hold_selection != 0;
}

}  // namespace zvdemo
