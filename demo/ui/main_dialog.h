#ifndef DEMO_UI_MAIN_DIALOG_H_
#define DEMO_UI_MAIN_DIALOG_H_

#include <QDialog>
#include <QHash>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/core/demo_controller.h"
#include "demo/core/main_view.h"
#include "demo/ui/qt_ui_poster.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QTreeWidget;

namespace zvdemo {

class VideoSurface;

// The demo's main dialog: the Qt face of DemoController. It owns the
// controls, the status bar, the preview areas and the remote render
// windows, and forwards every control event to the controller. UI thread.
class MainDialog : public QDialog, public MainView {
  Q_OBJECT

 public:
  MainDialog(DemoSdk* sdk,
             const DemoController::Options& options,
             QWidget* parent = nullptr);
  ~MainDialog() override;

  // Starts the engine and fills the controls; call once the dialog shows.
  void Start();

  // The control with a main-dialog id, or null.
  template <typename T>
  T* Control(int id) const {
    return qobject_cast<T*>(controls_.value(id));
  }
  DemoController& controller() { return *controller_; }
  // The render window of a remote track, or null.
  VideoSurface* RenderWindow(const std::string& track_id) const;

  // MainView.
  bool IsChecked(int id) override;
  void SetChecked(int id, bool checked) override;
  void SetEnabled(int id, bool enabled) override;
  std::string Text(int id) override;
  void SetText(int id, const std::string& text) override;
  void SetItems(int id, const std::vector<std::string>& items) override;
  int SelectedIndex(int id) override;
  void SelectIndex(int id, int index) override;
  int SliderPosition(int id) override;
  void SetStatus(int pane, const std::string& text) override;
  void InsertUserRow(const std::string& user_id,
                     const std::string& user_data) override;
  void RemoveUserRow(const std::string& user_id) override;
  void ClearUserRows() override;
  std::string SelectedUser() override;
  void ShowNotice(const std::string& text) override;
  zelvo::ZVWindowHandle PreviewWindow(int id) override;
  void RepaintPreview(int id) override;
  zelvo::ZVWindowHandle OpenRenderWindow(const std::string& track_id,
                                         const std::string& title) override;
  void CloseRenderWindow(const std::string& track_id) override;
  void MoveRenderWindow(const std::string& track_id,
                        const WindowRect& rect) override;
  WindowRect Frame() override;
  void RestoreIfMinimized() override;
  void SetCallClockRunning(bool running) override;

 protected:
  void done(int result) override;

 private:
  void BuildControls();
  QGroupBox* BuildLoginGroup();
  QGroupBox* BuildDeviceGroup();
  QGroupBox* BuildPictureGroup();
  QGroupBox* BuildRenderGroup();
  QGroupBox* BuildCropGroup();
  QGroupBox* BuildMergeGroup();
  QGroupBox* BuildMultiStreamGroup();
  QGroupBox* BuildUserGroup();
  QWidget* BuildButtonRow();
  template <typename T>
  T* Add(int id, T* widget);
  void AddLabelled(QGridLayout* grid,
                   int row,
                   const QString& label,
                   int id,
                   QWidget* widget);
  void ConnectHandlers();
  void OnClicked(int id, std::function<void()> handler);
  void OnSelected(int id, std::function<void()> handler);
  // The feature windows' controls, set up by their own classes.
  void InstallWindowControls();

  // Declared first, destroyed last: nothing posted runs after the dialog.
  QtUiPoster poster_;
  QHash<int, QWidget*> controls_;
  QLabel* panes_[3] = {};
  QTreeWidget* users_ = nullptr;
  QTimer call_clock_;
  std::map<std::string, std::unique_ptr<VideoSurface>> render_windows_;
  std::vector<std::unique_ptr<DemoExtension>> extensions_;
  std::unique_ptr<DemoController> controller_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_MAIN_DIALOG_H_
