/*
 * Connects a dialog's merge, streaming, chat, statistics, render and effect controls to the
 * controllers that do the work. The constructor builds the controllers on one shared host, then
 * the Connect methods find their controls by id through the lookup callback and attach handlers; a
 * control that is not found is left out. Clicks and selections flow to the controllers, and two
 * buttons take their next caption from the controller's answer. The leave and shutdown hooks run
 * the other way, closing windows and resetting the merge state.
 */
#include "demo/ui/demo_windows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <utility>

#include "demo/core/direct_streaming_controller.h"
#include "demo/core/live_streaming_settings.h"
#include "demo/core/main_view.h"
#include "demo/core/merge_controller.h"
#include "demo/core/merge_streaming_config.h"
#include "demo/core/video_effect_controller.h"
#include "demo/ui/merge_dialog.h"
#include "demo/ui/message_dialog.h"
#include "demo/ui/stats_window_controller.h"

namespace zvdemo {
namespace {

// A selection change by the user, as the drop-downs report it.
template <typename Handler>
void OnSelect(QComboBox* box, QObject* context, Handler handler) {
  if (box) {
    // activated is sent for a user's choice, even of the entry already selected, but not for
    // setCurrentIndex, so filling or presetting a box from code does not run the handler.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), context,
                     handler);
  }
}

template <typename Handler>
void OnClick(QAbstractButton* button, QObject* context, Handler handler) {
  // clicked is not sent by setChecked, so code can change a check box without running its handler.
  // A handler may take the checked state or nothing, as Qt drops arguments the handler does not
  // accept.
  if (button)
    QObject::connect(button, &QAbstractButton::clicked, context, handler);
}

}  // namespace

DemoWindows::DemoWindows(std::unique_ptr<DemoWindowHost> host,
                         QWidget* main_dialog,
                         ControlLookup controls)
    : DemoWindows(host.get(), main_dialog, std::move(controls)) {
  // Ownership is taken only after the other constructor has built the controllers on the raw
  // pointer; until then the parameter keeps the host alive. As the first member declared,
  // owned_host_ is destroyed last, after the controllers that use it.
  owned_host_ = std::move(host);
}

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

// May run twice, once as a hook and again from the destructor. merge_dialog_ and chat_ are
// QPointers that turn null when their window is deleted, so the second pass finds nothing to
// delete.
void DemoWindows::OnShutdown() {
  stats_->Close();
  // The merge dialog hands its results to the controllers going now.
  delete merge_dialog_;
  if (chat_)
    chat_->close();
}

void DemoWindows::OnChatMessage(const zelvo::ZVCustomMessage& message) {
  if (chat_)
    chat_->AppendMessage(message.user_id, message.content);
}

template <typename T>
T* DemoWindows::Control(int control_id) const {
  // Null both for an unknown id and for a control of another type than T.
  return qobject_cast<T*>(controls_(control_id));
}

void DemoWindows::ConnectMergeControls() {
  OnClick(Control<QAbstractButton>(kCheckMerge), this,
          [this](bool checked) { merge_->OnMergeCheck(checked); });
  if (auto* stretch = Control<QAbstractButton>(kCheckMergeStretch)) {
    // toggled reports later changes only, so the state the box starts with is handed over here.
    // Unlike clicked, toggled also follows changes made by code.
    merge_->SetStretchEntries(stretch->isChecked());
    connect(stretch, &QAbstractButton::toggled, this,
            [this](bool checked) { merge_->SetStretchEntries(checked); });
  }
  OnClick(Control<QAbstractButton>(kButtonMergeSettings), this,
          [this] { OpenMergeDialog(); });
  auto* direct = Control<QAbstractButton>(kButtonDirectStreaming);
  // direct needs no test inside the handler, because OnClick connects nothing for a null button.
  // The controller is given the present caption and returns the one to show next.
  OnClick(direct, this, [this, direct] {
    direct->setText(
        QString::fromStdString(direct_->OnClick(direct->text().toStdString())));
  });
}

void DemoWindows::ConnectChatAndStats() {
  OnClick(Control<QAbstractButton>(kButtonChat), this, [this] {
    if (chat_)
      chat_->Open();
  });
  auto* stats_check = Control<QAbstractButton>(kCheckStats);
  OnClick(stats_check, this,
          [this](bool checked) { stats_->OnStatsCheck(checked); });
  // Unchecking the box from code sends no clicked signal, so this does not call OnStatsCheck
  // again.
  connect(stats_.get(), &StatsWindowController::ClosedByUser, this,
          [stats_check] {
            if (stats_check)
              stats_check->setChecked(false);
          });
}

// The selection handlers pass the entry's position, not its text, so the order in which these
// boxes are filled matters to the controller.
void DemoWindows::ConnectRenderControls() {
  OnSelect(Control<QComboBox>(kComboLocalRotation), this,
           [this](int index) { effects_->OnLocalRotationSelect(index); });
  OnSelect(Control<QComboBox>(kComboLocalFill), this,
           [this](int index) { effects_->OnLocalFillSelect(index); });
  OnClick(Control<QAbstractButton>(kCheckLocalMirror), this,
          [this](bool checked) { effects_->OnLocalMirrorCheck(checked); });
  OnSelect(Control<QComboBox>(kComboRemoteRotation), this,
           [this](int index) { effects_->OnRemoteRotationSelect(index); });
  OnSelect(Control<QComboBox>(kComboRemoteFill), this,
           [this](int index) { effects_->OnRemoteFillSelect(index); });
  OnClick(Control<QAbstractButton>(kCheckRemoteMirror), this,
          [this](bool checked) { effects_->OnRemoteMirrorCheck(checked); });
}

void DemoWindows::ConnectEffectControls() {
  OnClick(Control<QAbstractButton>(kCheckPicture), this,
          [this](bool checked) { effects_->OnPictureCheck(checked); });
  OnClick(Control<QAbstractButton>(kCheckCameraMirror), this,
          [this](bool checked) { effects_->OnCameraMirrorCheck(checked); });
  auto* sei = Control<QAbstractButton>(kButtonSei);
  OnClick(sei, this, [this, sei] {
    sei->setText(QString::fromStdString(
        effects_->OnSeiButton(sei->text().toStdString())));
  });
  // text and source are copied into the handlers because they are locals of this method. They read
  // the controls at the moment of the click; a missing edit gives an empty string, and a missing
  // box gives -1, which is also Qt's index for no selection.
  auto text = [this](int control_id) {
    auto* edit = Control<QLineEdit>(control_id);
    return edit ? edit->text().toStdString() : std::string();
  };
  auto source = [this] {
    auto* box = Control<QComboBox>(kComboCropSource);
    return box ? box->currentIndex() : -1;
  };
  OnClick(Control<QAbstractButton>(kCheckCrop), this,
          [this, text, source](bool checked) {
            effects_->OnCropCheck(checked, source(), text(kEditCropX),
                                  text(kEditCropY), text(kEditCropWidth),
                                  text(kEditCropHeight));
          });
  OnClick(Control<QAbstractButton>(kCheckScale), this,
          [this, text, source](bool checked) {
            // Scaling takes its source from the same box as cropping. The sizes are passed as
            // typed; nothing is parsed here.
            effects_->OnScaleCheck(checked, source(), text(kEditScaleWidth),
                                   text(kEditScaleHeight));
          });
}

void DemoWindows::OpenMergeDialog() {
  // One at a time; it is application-modal, so a second click cannot come
  // from the main dialog while it is open.
  if (merge_dialog_)
    return;
  merge_dialog_ = new MergeDialog(merge_->config(), merge_.get(), main_dialog_);
  // Closing deletes the dialog, which clears the QPointer and lets the next click open a new one.
  merge_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  merge_dialog_->setWindowModality(Qt::ApplicationModal);
  merge_dialog_->show();
}

}  // namespace zvdemo
