/*
 * Builds the merge form from tables of control ids and labels, fills it from a copy of the
 * settings and writes it back on confirm. The constructor files the line edits and check boxes
 * under their ids in edits_ and checks_, and calls Fill only once they all exist. Confirming runs
 * ReadForm, applies the result to config_ and passes that to the sink. Clicks on the check boxes
 * skip this path and reach the sink directly.
 */
#include "demo/ui/merge_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace zvdemo {
namespace {

using Form = MergeSettingsForm;

constexpr int kAddressEditWidth = 420;

struct EditRow {
  int control;
  const char* label;
};

// The stream, its watermark and background, in the dialog's order.
constexpr EditRow kStreamEdits[] = {
    {Form::kPublishUrl, "合流地址:"},      {Form::kWidth, "合流宽："},
    {Form::kHeight, "合流高："},           {Form::kFps, "合流帧率："},
    {Form::kBitrateKbps, "码率(kbps)："},  {Form::kWatermarkUrl, "水印地址:"},
    {Form::kWatermarkWidth, "水印宽："},   {Form::kWatermarkHeight, "水印高："},
    {Form::kWatermarkX, "水印X："},        {Form::kWatermarkY, "水印Y："},
    {Form::kBackgroundUrl, "背景地址:"},   {Form::kBackgroundWidth, "背景宽："},
    {Form::kBackgroundHeight, "背景高："}, {Form::kBackgroundX, "背景X："},
    {Form::kBackgroundY, "背景Y："},
};

struct MemberGroup {
  int audio_check;
  const char* audio_label;
  int video_check;
  const char* video_label;
  int edits[4];  // width, height, x, y
};

constexpr MemberGroup kMemberGroups[] = {
    {Form::kLocalAudio,
     "合流本地音频",
     Form::kLocalVideo,
     "合流本地视频",
     {Form::kLocalWidth, Form::kLocalHeight, Form::kLocalX, Form::kLocalY}},
    {Form::kRemoteAudio,
     "合流远端音频",
     Form::kRemoteVideo,
     "合流远端视频",
     {Form::kRemoteWidth, Form::kRemoteHeight, Form::kRemoteX, Form::kRemoteY}},
};

// Runs parallel to MemberGroup::edits: entry 0 labels the width, entry 3 the y. Reordering one
// list alone would mislabel the edits.
constexpr const char* kMemberEditLabels[] = {"视频宽：", "视频高：", "视频X：",
                                             "视频Y："};

QString Name(int control) {
  return QString("c%1").arg(control);
}

// The default case stands for the remote video box, so a further check id without a case of its
// own would be taken for remote video.
MergeConfigSink::Member MemberOf(int check) {
  switch (check) {
    case Form::kLocalAudio:
      return MergeConfigSink::Member::kLocalAudio;
    case Form::kLocalVideo:
      return MergeConfigSink::Member::kLocalVideo;
    case Form::kRemoteAudio:
      return MergeConfigSink::Member::kRemoteAudio;
    default:
      return MergeConfigSink::Member::kRemoteVideo;
  }
}

}  // namespace

MergeDialog::MergeDialog(const MergeStreamingConfig& config,
                         MergeConfigSink* sink,
                         QWidget* parent)
    : QDialog(parent),
      config_(config),
      sink_(sink),
      stretch_mode_(new QComboBox(this)),
      hold_last_frame_(new QComboBox(this)) {
  setObjectName("MergeDialog");
  setWindowTitle(QString::fromUtf8("合流配置"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Puts the label in the given column and the edit in the next one, and files the edit under its
  // id. It reads row by reference but does not advance it; the caller does.
  auto add_edit = [&](int control, const char* label, int column) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(Name(control));
    edits_[control] = edit;
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, column);
    grid->addWidget(edit, row, column + 1);
  };
  for (const EditRow& edit : kStreamEdits) {
    add_edit(edit.control, edit.label, 0);
    ++row;
  }
  // Room for a whole address.
  for (int address :
       {Form::kPublishUrl, Form::kWatermarkUrl, Form::kBackgroundUrl}) {
    edits_[address]->setMinimumWidth(kAddressEditWidth);
  }
  stretch_mode_->setObjectName(Name(Form::kStretchMode));
  // The item's index is what the form stores as stretch_selection, so the order here must match
  // the one MergeSettingsForm uses.
  stretch_mode_->addItems({"ASPECT_FILL", "ASPECT_FIT", "SCALE_TO_FIT"});
  grid->addWidget(new QLabel(QString::fromUtf8("画面填充方式："), this), row,
                  0);
  grid->addWidget(stretch_mode_, row++, 1);
  hold_last_frame_->setObjectName(Name(Form::kHoldLastFrame));
  // Index 0 is NO and 1 is YES; hold_selection carries that index.
  hold_last_frame_->addItems({"NO", "YES"});
  grid->addWidget(
      new QLabel(QString::fromUtf8("停止时是否保持最后一帧："), this), row, 0);
  grid->addWidget(hold_last_frame_, row++, 1);

  // The local and remote layout groups stand beside the stream settings.
  row = 0;
  for (const MemberGroup& group : kMemberGroups) {
    for (int check : {group.audio_check, group.video_check}) {
      auto* box = new QCheckBox(
          QString::fromUtf8(check == group.audio_check ? group.audio_label
                                                       : group.video_label),
          this);
      box->setObjectName(Name(check));
      checks_[check] = box;
      grid->addWidget(box, row++, 2, 1, 2);
      // clicked fires for the user's clicks but not for setChecked, so Fill can set the boxes
      // without telling the sink. check is captured by value because the loop variable is gone by
      // the time of a click.
      connect(box, &QCheckBox::clicked, this, [this, check](bool ticked) {
        sink_->SetMergeMember(MemberOf(check), ticked);
      });
    }
    for (int i = 0; i < 4; ++i) {
      add_edit(group.edits[i], kMemberEditLabels[i], 2);
      ++row;
    }
  }

  auto* confirm = new QPushButton(QString::fromUtf8("确认"), this);
  confirm->setObjectName(Name(Form::kConfirm));
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName(Name(Form::kCancel));
  // Leaves confirm as the auto-default button, so Enter in an edit confirms and never cancels.
  cancel->setAutoDefault(false);
  // Below the longer side: 15 edits and 2 combo boxes fill rows 0 to 16 on the left, the two
  // groups of 6 rows end at row 11, so max(12, 17) puts the buttons in row 17.
  const int last_row = std::max(row, grid->rowCount());
  grid->addWidget(confirm, last_row, 2);
  grid->addWidget(cancel, last_row, 3);
  connect(confirm, &QPushButton::clicked, this, &MergeDialog::OnConfirmButton);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  Fill(MergeSettingsForm::FromConfig(config_));
}

// at() throws for an id that has no widget, so every edit and check id that FromConfig returns
// needs an entry in the tables above.
void MergeDialog::Fill(const MergeSettingsForm& form) {
  for (const auto& [control, text] : form.edits)
    edits_.at(control)->setText(QString::fromStdString(text));
  for (const auto& [control, ticked] : form.checks)
    checks_.at(control)->setChecked(ticked);
  stretch_mode_->setCurrentIndex(form.stretch_selection);
  hold_last_frame_->setCurrentIndex(form.hold_selection);
}

MergeSettingsForm MergeDialog::ReadForm() const {
  MergeSettingsForm form;
  for (const auto& [control, edit] : edits_)
    form.edits[control] = edit->text().toStdString();
  for (const auto& [control, box] : checks_)
    form.checks[control] = box->isChecked();
  form.stretch_selection = stretch_mode_->currentIndex();
  form.hold_selection = hold_last_frame_->currentIndex();
  return form;
}

// Works on the settings the dialog was opened with, so whatever ApplyTo leaves alone goes back to
// the sink unchanged.
void MergeDialog::OnConfirmButton() {
  ReadForm().ApplyTo(&config_);
  sink_->SetMergeConfig(config_);
  accept();
}

}  // namespace zvdemo
