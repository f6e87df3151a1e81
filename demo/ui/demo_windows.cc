#include "demo/ui/demo_windows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <utility>

#include "demo/core/direct_streaming_controller.h"
#include "demo/core/live_streaming_settings.h"
#include "demo/core/merge_controller.h"
#include "demo/core/merge_streaming_config.h"
#include "demo/core/video_effect_controller.h"
#include "demo/ui/merge_dialog.h"
#include "demo/ui/message_dialog.h"
#include "demo/ui/stats_window_controller.h"

namespace zvdemo {
namespace {

// Control ids of the main dialog.
enum MainControl {
  kChatButton = 1005,
  kSeiButton = 1006,
  kLocalRotation = 1027,
  kMergeCheck = 1028,
  kRemoteRotation = 1030,
  kMergeStretchCheck = 1032,
  kCropCheck = 1034,
  kLocalMirror = 1037,
  kLocalFill = 1042,
  kRemoteFill = 1043,
  kRemoteMirror = 1044,
  kPictureCheck = 1048,
  kMergeSettingsButton = 1049,
  kDirectStreamingButton = 1051,
  kScaleCheck = 1052,
  kCropX = 1053,
  kCropWidth = 1054,
  kCropHeight = 1055,
  kCropY = 1056,
  kScaleWidth = 1057,
  kScaleHeight = 1058,
  kCameraMirror = 1060,
  kCropSource = 1061,
  kStatsCheck = 1062,
};

// A selection change by the user, as the drop-downs report it.
template <typename Handler>
void OnSelect(QComboBox* box, QObject* context, Handler handler) {
  if (box) {
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), context,
                     handler);
  }
}

template <typename Handler>
void OnClick(QAbstractButton* button, QObject* context, Handler handler) {
  if (button)
    QObject::connect(button, &QAbstractButton::clicked, context, handler);
}

}  // namespace

DemoWindows::DemoWindows(DemoWindowHost* host,
                         QWidget* main_dialog,
                         ControlLookup controls)
    : host_(host), main_dialog_(main_dialog), controls_(std::move(controls)) {
  const LiveStreamingSettings settings =
      LiveStreamingSettings::FromEnvironment();
  merge_ = std::make_unique<MergeController>(
      host_, MergeStreamingConfig::Defaults(settings));
  direct_ = std::make_unique<DirectStreamingController>(
      host_, settings.DirectPublishUrl());
  effects_ = std::make_unique<VideoEffectController>(host_);
  stats_ = std::make_unique<StatsWindowController>(host_, main_dialog_);
  chat_ = new MessageDialog(host_, main_dialog_);
  ConnectMergeControls();
  ConnectChatAndStats();
  ConnectRenderControls();
  ConnectEffectControls();
}

DemoWindows::~DemoWindows() {
  OnShutdown();
  delete chat_;
}

void DemoWindows::OnBeforeLeave() {
  stats_->Close();
}

void DemoWindows::OnAfterLeave() {
  merge_->OnLeave();
}

void DemoWindows::OnShutdown() {
  stats_->Close();
  // The merge dialog hands its results to the controllers going now.
  delete merge_dialog_;
  if (chat_)
    chat_->close();
}

void DemoWindows::OnChatMessage(const std::string& sender,
                                const std::string& content) {
  if (chat_)
    chat_->AppendMessage(sender, content);
}

template <typename T>
T* DemoWindows::Control(int control_id) const {
  return qobject_cast<T*>(controls_(control_id));
}

void DemoWindows::ConnectMergeControls() {
  OnClick(Control<QAbstractButton>(kMergeCheck), this,
          [this](bool checked) { merge_->OnMergeCheck(checked); });
  if (auto* stretch = Control<QAbstractButton>(kMergeStretchCheck)) {
    merge_->SetStretchEntries(stretch->isChecked());
    connect(stretch, &QAbstractButton::toggled, this,
            [this](bool checked) { merge_->SetStretchEntries(checked); });
  }
  OnClick(Control<QAbstractButton>(kMergeSettingsButton), this,
          [this] { OpenMergeDialog(); });
  auto* direct = Control<QAbstractButton>(kDirectStreamingButton);
  OnClick(direct, this, [this, direct] {
    direct->setText(
        QString::fromStdString(direct_->OnClick(direct->text().toStdString())));
  });
}

void DemoWindows::ConnectChatAndStats() {
  OnClick(Control<QAbstractButton>(kChatButton), this, [this] {
    if (chat_)
      chat_->Open();
  });
  auto* stats_check = Control<QAbstractButton>(kStatsCheck);
  OnClick(stats_check, this,
          [this](bool checked) { stats_->OnStatsCheck(checked); });
  connect(stats_.get(), &StatsWindowController::ClosedByUser, this,
          [stats_check] {
            if (stats_check)
              stats_check->setChecked(false);
          });
}

void DemoWindows::ConnectRenderControls() {
  OnSelect(Control<QComboBox>(kLocalRotation), this,
           [this](int index) { effects_->OnLocalRotationSelect(index); });
  OnSelect(Control<QComboBox>(kLocalFill), this,
           [this](int index) { effects_->OnLocalFillSelect(index); });
  OnClick(Control<QAbstractButton>(kLocalMirror), this,
          [this](bool checked) { effects_->OnLocalMirrorCheck(checked); });
  OnSelect(Control<QComboBox>(kRemoteRotation), this,
           [this](int index) { effects_->OnRemoteRotationSelect(index); });
  OnSelect(Control<QComboBox>(kRemoteFill), this,
           [this](int index) { effects_->OnRemoteFillSelect(index); });
  OnClick(Control<QAbstractButton>(kRemoteMirror), this,
          [this](bool checked) { effects_->OnRemoteMirrorCheck(checked); });
}

void DemoWindows::ConnectEffectControls() {
  OnClick(Control<QAbstractButton>(kPictureCheck), this,
          [this](bool checked) { effects_->OnPictureCheck(checked); });
  OnClick(Control<QAbstractButton>(kCameraMirror), this,
          [this](bool checked) { effects_->OnCameraMirrorCheck(checked); });
  auto* sei = Control<QAbstractButton>(kSeiButton);
  OnClick(sei, this, [this, sei] {
    sei->setText(QString::fromStdString(
        effects_->OnSeiButton(sei->text().toStdString())));
  });
  auto text = [this](int control_id) {
    auto* edit = Control<QLineEdit>(control_id);
    return edit ? edit->text().toStdString() : std::string();
  };
  auto source = [this] {
    auto* box = Control<QComboBox>(kCropSource);
    return box ? box->currentIndex() : -1;
  };
  OnClick(Control<QAbstractButton>(kCropCheck), this,
          [this, text, source](bool checked) {
            effects_->OnCropCheck(checked, source(), text(kCropX), text(kCropY),
                                  text(kCropWidth), text(kCropHeight));
          });
  OnClick(Control<QAbstractButton>(kScaleCheck), this,
          [this, text, source](bool checked) {
            effects_->OnScaleCheck(checked, source(), text(kScaleWidth),
                                   text(kScaleHeight));
          });
}

void DemoWindows::OpenMergeDialog() {
  // One at a time; it is application-modal, so a second click cannot come
  // from the main dialog while it is open.
  if (merge_dialog_)
    return;
  merge_dialog_ = new MergeDialog(merge_->config(), merge_.get(), main_dialog_);
  merge_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  merge_dialog_->setWindowModality(Qt::ApplicationModal);
  merge_dialog_->show();
}

}  // namespace zvdemo
