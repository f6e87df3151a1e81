#ifndef DEMO_UI_MERGE_DIALOG_H_
#define DEMO_UI_MERGE_DIALOG_H_

#include <QDialog>
#include <map>

#include "demo/core/merge_config_sink.h"
#include "demo/core/merge_settings_form.h"
#include "demo/core/merge_streaming_config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zvdemo {

// The merge settings dialog: edits a copy of the merge settings and hands
// the whole copy to the sink on confirm. Its four layout check boxes tell
// the sink at once, before any confirm, so a running merged stream follows
// them even when the dialog is then cancelled. Every control's objectName
// is "c" and its control id. Lives on the UI thread.
class MergeDialog : public QDialog {
  Q_OBJECT

 public:
  MergeDialog(const MergeStreamingConfig& config,
              MergeConfigSink* sink,
              QWidget* parent);

  QLineEdit* edit(int control) const { return edits_.at(control); }
  QCheckBox* check(int control) const { return checks_.at(control); }
  QComboBox* stretch_mode() const { return stretch_mode_; }
  QComboBox* hold_last_frame() const { return hold_last_frame_; }

 private:
  void Fill(const MergeSettingsForm& form);
  MergeSettingsForm ReadForm() const;
  void OnConfirmButton();

  MergeStreamingConfig config_;
  MergeConfigSink* const sink_;
  std::map<int, QLineEdit*> edits_;
  std::map<int, QCheckBox*> checks_;
  QComboBox* stretch_mode_;
  QComboBox* hold_last_frame_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_MERGE_DIALOG_H_
