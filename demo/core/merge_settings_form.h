#ifndef DEMO_CORE_MERGE_SETTINGS_FORM_H_
#define DEMO_CORE_MERGE_SETTINGS_FORM_H_

#include <map>
#include <string>

#include "demo/core/merge_streaming_config.h"

namespace zvdemo {

// The merge settings dialog's controls as values, by control id: what the
// dialog shows for a configuration, and the configuration its confirm
// button makes of what the user typed. Texts are UTF-8.
struct MergeSettingsForm {
  // Control ids of the dialog.
  enum Control {
    kPublishUrl = 1035,
    kWatermarkUrl = 1036,
    kWidth = 1037,
    kHeight = 1038,
    kFps = 1039,
    kWatermarkWidth = 1040,
    kWatermarkHeight = 1041,
    kWatermarkX = 1042,
    kWatermarkY = 1043,
    kBackgroundUrl = 1044,
    kBackgroundWidth = 1045,
    kBackgroundHeight = 1046,
    kBackgroundX = 1047,
    kBackgroundY = 1048,
    kLocalWidth = 1052,
    kLocalHeight = 1053,
    kLocalX = 1054,
    kLocalY = 1055,
    kRemoteWidth = 1056,
    kRemoteHeight = 1057,
    kRemoteX = 1058,
    kRemoteY = 1059,
    kBitrateKbps = 1060,
    kStretchMode = 1061,
    kHoldLastFrame = 1063,
    kLocalAudio = 1034,
    kLocalVideo = 1050,
    kRemoteAudio = 1049,
    kRemoteVideo = 1051,
    kConfirm = 1026,
    kCancel = 1021,
  };

  // Edit texts, check states and the two drop-downs' selections.
  std::map<int, std::string> edits;
  std::map<int, bool> checks;
  int stretch_selection = 0;  // "ASPECT_FILL", "ASPECT_FIT", "SCALE_TO_FIT"
  int hold_selection = 0;     // "NO", "YES"

  static MergeSettingsForm FromConfig(const MergeStreamingConfig& config);
  // Writes every field of `config` from the form, keeping nothing of its
  // earlier values. Number edits read as ReadDecimal; an empty address
  // stays empty.
  void ApplyTo(MergeStreamingConfig* config) const;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_MERGE_SETTINGS_FORM_H_
