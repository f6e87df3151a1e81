#ifndef DEMO_UI_DEMO_WINDOWS_H_
#define DEMO_UI_DEMO_WINDOWS_H_

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "demo/core/demo_extension.h"
#include "demo/core/demo_window_host.h"
#include "demo/ui/merge_dialog.h"
#include "demo/ui/message_dialog.h"

class QWidget;

namespace zvdemo {

class DirectStreamingController;
class MergeController;
class StatsWindowController;
class VideoEffectController;

// The main dialog's merge, live-streaming, chat, statistics, video effect
// and render controls, wired to their controllers and windows. Built once
// the main dialog's controls exist; finds them by control id. Lives on the
// UI thread, inside the main dialog's lifetime.
class DemoWindows : public QObject, public DemoExtension {
  Q_OBJECT

 public:
  // The main dialog's control with that id, or null.
  using ControlLookup = std::function<QWidget*(int control_id)>;

  DemoWindows(DemoWindowHost* host,
              QWidget* main_dialog,
              ControlLookup controls);
  // The same, owning the host.
  DemoWindows(std::unique_ptr<DemoWindowHost> host,
              QWidget* main_dialog,
              ControlLookup controls);
  ~DemoWindows() override;

  // DemoExtension. Leaving closes the statistics window and forgets the
  // merged stream's remote entries; a custom message of another member is
  // shown in the chat window while it is open, never read as a command.
  void OnBeforeLeave() override;
  void OnAfterLeave() override;
  void OnShutdown() override;
  void OnChatMessage(const zelvo::ZVCustomMessage& message) override;

  MessageDialog* chat_window() const { return chat_; }
  MergeDialog* merge_dialog() const { return merge_dialog_; }
  StatsWindowController* stats() const { return stats_.get(); }
  MergeController* merge() const { return merge_.get(); }

 private:
  template <typename T>
  T* Control(int control_id) const;
  void ConnectMergeControls();
  void ConnectChatAndStats();
  void ConnectRenderControls();
  void ConnectEffectControls();
  void OpenMergeDialog();

  std::unique_ptr<DemoWindowHost> owned_host_;
  DemoWindowHost* const host_;
  QWidget* const main_dialog_;
  const ControlLookup controls_;
  std::unique_ptr<MergeController> merge_;
  std::unique_ptr<DirectStreamingController> direct_;
  std::unique_ptr<VideoEffectController> effects_;
  std::unique_ptr<StatsWindowController> stats_;
  QPointer<MessageDialog> chat_;
  QPointer<MergeDialog> merge_dialog_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_DEMO_WINDOWS_H_
