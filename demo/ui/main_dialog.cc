/*
 * Builds a dialog whose controls are registered by numeric id and lets a DemoController work it
 * through that table. User actions go to the controller as calls without the control's state, and
 * the controller reads or changes the controls through accessors such as IsChecked, Text and
 * SetItems. These accessors accept an id that is unknown or of another widget type and then do
 * nothing or return an empty value. Render windows are separate top-level windows kept in a map by
 * track id. Both closing and destroying the dialog shut the controller down while the widgets
 * still exist.
 */
#include "demo/ui/main_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "demo/core/controller_window_host.h"
#include "demo/ui/demo_windows.h"
#include "demo/ui/video_surface.h"

namespace zvdemo {
namespace {

using TrackKind = DemoController::TrackKind;

constexpr int kCallClockPeriodMs = 100;

// Passes the length along, so a zero byte inside the text does not end it. Invalid UTF-8 does not
// make the conversion fail.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

MainDialog::MainDialog(DemoSdk* sdk,
                       const DemoController::Options& options,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("测试 Demo2"));
  setObjectName(QStringLiteral("ZVRTCStreamingDemo"));
  // The order matters: the controller is given this dialog to work on, so the controls come first,
  // and the two calls at the end look up controls and use controller_.
  BuildControls();
  controller_ = std::make_unique<DemoController>(sdk, this, &poster_, options);
  // Sets the period only; the clock stands still until SetCallClockRunning(true).
  call_clock_.setInterval(kCallClockPeriodMs);
  connect(&call_clock_, &QTimer::timeout, this,
          [this] { controller_->OnCallClockTick(); });
  ConnectHandlers();
  InstallWindowControls();
}

// The controller is ended and destroyed in the body, while the members and child widgets it may
// call back into are still there. After done this is a second Shutdown, so Shutdown has to bear
// being repeated.
MainDialog::~MainDialog() {
  controller_->Shutdown();
  controller_.reset();
}

void MainDialog::Start() {
  controller_->Start();
}

// QDialog brings accept, reject and the window's close button here, so one override covers every
// usual way of closing.
void MainDialog::done(int result) {
  // Closing the window leaves the room and ends the engine first.
  controller_->Shutdown();
  QDialog::done(result);
}

// Makes a widget reachable by id for the accessors and handlers, and by object name for findChild:
// id 12 becomes "c12". Ids must be unique, since a second widget with the same id would replace
// the first in the table. The widget comes back with its own type so the caller can go on setting
// it up.
template <typename T>
T* MainDialog::Add(int id, T* widget) {
  widget->setObjectName(QStringLiteral("c%1").arg(id));
  controls_.insert(id, widget);
  return widget;
}

// Uses columns 0 and 1 and leaves column 2 to the caller; the device group puts its check boxes
// and refresh buttons there.
void MainDialog::AddLabelled(QGridLayout* grid,
                             int row,
                             const QString& label,
                             int id,
                             QWidget* widget) {
  grid->addWidget(new QLabel(label), row, 0);
  grid->addWidget(Add(id, widget), row, 1);
}

void MainDialog::BuildControls() {
  auto* left = new QVBoxLayout;
  left->addWidget(BuildLoginGroup());
  left->addWidget(BuildDeviceGroup());
  left->addStretch();

  auto* middle = new QVBoxLayout;
  middle->addWidget(BuildPictureGroup());
  middle->addWidget(BuildRenderGroup());
  middle->addWidget(BuildCropGroup());
  middle->addStretch();

  auto* right = new QVBoxLayout;
  right->addWidget(BuildButtonRow());
  right->addWidget(BuildMultiStreamGroup());
  right->addWidget(BuildMergeGroup());
  // The stretch of 1 gives this column's spare height to the user list, where the other two
  // columns end in empty space.
  right->addWidget(BuildUserGroup(), 1);

  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle);
  columns->addLayout(right);

  auto* status = new QStatusBar;
  for (int pane = 0; pane < 3; ++pane) {
    panes_[pane] = new QLabel;
    panes_[pane]->setObjectName(QStringLiteral("pane%1").arg(pane));
    // The stretch factors are 1, 2 and 2, so the first pane gets about a fifth of the width and
    // the others two fifths each.
    status->addWidget(panes_[pane], pane == 2 ? 2 : (pane == 1 ? 2 : 1));
  }
  status->setSizeGripEnabled(false);

  // The widgets were made without a parent. Installing this layout on the dialog makes it their
  // parent, so it deletes them with itself.
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns, 1);
  top->addWidget(status);
}

QGroupBox* MainDialog::BuildLoginGroup() {
  auto* group = new QGroupBox(QStringLiteral("登录信息"));
  auto* grid = new QGridLayout(group);
  AddLabelled(grid, 0, QStringLiteral("APPID（谨慎修改）:"), kEditAppId,
              new QLineEdit);
  AddLabelled(grid, 1, QStringLiteral("房间名："), kEditRoomName,
              new QLineEdit);
  AddLabelled(grid, 2, QStringLiteral("用户 ID："), kEditUserId, new QLineEdit);
  auto* login = Add(kButtonLogin, new QPushButton(QStringLiteral("登录")));
  // Enter presses this button unless another push button has the focus.
  login->setDefault(true);
  grid->addWidget(login, 3, 0, 1, 2);
  return group;
}

QGroupBox* MainDialog::BuildDeviceGroup() {
  auto* group = new QGroupBox(QStringLiteral("设备配置"));
  auto* grid = new QGridLayout(group);
  int row = 0;
  AddLabelled(grid, row, QStringLiteral("摄像机:"), kComboCamera,
              new QComboBox);
  grid->addWidget(Add(kCheckCamera, new QCheckBox(QStringLiteral("选择预览"))),
                  row, 2);
  ++row;
  grid->addWidget(
      Add(kCheckPicture, new QCheckBox(QStringLiteral("切换图片流"))), row, 1);
  grid->addWidget(
      Add(kButtonRefreshCameras, new QPushButton(QStringLiteral("刷新摄像头"))),
      row, 2);
  ++row;
  AddLabelled(grid, row, QStringLiteral("屏幕录制:"), kComboScreen,
              new QComboBox);
  grid->addWidget(Add(kCheckScreen, new QCheckBox(QStringLiteral("选择预览"))),
                  row, 2);
  ++row;
  grid->addWidget(
      Add(kButtonRefreshScreens, new QPushButton(QStringLiteral("刷新屏幕"))),
      row, 2);
  ++row;
  AddLabelled(grid, row, QStringLiteral("录制设备:"), kComboRecording,
              new QComboBox);
  grid->addWidget(Add(kCheckMicrophone, new QCheckBox(QStringLiteral("选择"))),
                  row, 2);
  ++row;
  AddLabelled(grid, row, QStringLiteral("播放设备:"), kComboPlayback,
              new QComboBox);
  ++row;
  // Both sliders run from 0 to 10 and start at 10. ConnectHandlers runs later, so this first value
  // is not reported to the controller.
  for (int id : {kSliderRecordingVolume, kSliderPlaybackVolume}) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 10);
    slider->setValue(10);
    AddLabelled(grid, row++,
                id == kSliderRecordingVolume ? QStringLiteral("录制音量:")
                                             : QStringLiteral("播放音量:"),
                id, slider);
  }
  const std::vector<std::pair<int, QString>> checks = {
      {kCheckCustomAudio, QStringLiteral("导入外部音频数据")},
      {kCheckCustomVideo, QStringLiteral("导入外部视频数据")},
      {kCheckMonitor, QStringLiteral("本地音频监听")},
      {kCheckCameraMirror, QStringLiteral("摄像头采集镜像")},
      {kCheckWindowGraphics, QStringLiteral("WindowGraphics 屏幕共享")},
      {kCheckTcp, QStringLiteral("TCP")},
      {kCheckMuteAudio, QStringLiteral("静默音频")},
      {kCheckMuteVideo, QStringLiteral("静默视频")},
  };
  // Fills two columns from left to right: the first two boxes share a row, the third starts the
  // next one. The order of the list is therefore the order on screen.
  int column = 0;
  for (const auto& [id, caption] : checks) {
    grid->addWidget(Add(id, new QCheckBox(caption)), row, column);
    if (++column == 2) {
      column = 0;
      ++row;
    }
  }
  // The transport is chosen by the "config" file only.
  Control<QCheckBox>(kCheckTcp)->setEnabled(false);
  return group;
}

QGroupBox* MainDialog::BuildPictureGroup() {
  auto* group = new QGroupBox(QStringLiteral("图像"));
  auto* grid = new QGridLayout(group);
  const std::vector<std::pair<int, QString>> previews = {
      {kPreviewCamera, QStringLiteral("摄像头预览区域")},
      {kPreviewScreen, QStringLiteral("屏幕预览区域")},
      {kPreviewCustomVideo, QStringLiteral("外部导入视频预览区域")},
      {kPreviewScreen2, QStringLiteral("屏幕预览区域 2")},
  };
  int index = 0;
  for (const auto& [id, caption] : previews) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(caption));
    auto* surface = Add(id, new VideoSurface);
    // The fixed size keeps a 16:9 shape (240 / 135 = 16 / 9) however the dialog is resized.
    surface->setFixedSize(240, 135);
    box->addWidget(surface);
    // Two previews to a row: index 2, the custom video, goes to row 1, column 0.
    grid->addLayout(box, index / 2, index % 2);
    ++index;
  }
  return group;
}

QGroupBox* MainDialog::BuildRenderGroup() {
  auto* group = new QGroupBox(QStringLiteral("渲染画面"));
  auto* grid = new QGridLayout(group);
  AddLabelled(grid, 0, QStringLiteral("本地旋转:"), kComboLocalRotation,
              new QComboBox);
  AddLabelled(grid, 1, QStringLiteral("远端旋转:"), kComboRemoteRotation,
              new QComboBox);
  AddLabelled(grid, 2, QStringLiteral("本地填充:"), kComboLocalFill,
              new QComboBox);
  AddLabelled(grid, 3, QStringLiteral("远端填充:"), kComboRemoteFill,
              new QComboBox);
  grid->addWidget(
      Add(kCheckLocalMirror, new QCheckBox(QStringLiteral("本地镜像"))), 4, 0);
  grid->addWidget(
      Add(kCheckRemoteMirror, new QCheckBox(QStringLiteral("远端镜像"))), 4, 1);
  return group;
}

QGroupBox* MainDialog::BuildCropGroup() {
  auto* group = new QGroupBox(QStringLiteral("图像裁剪"));
  auto* grid = new QGridLayout(group);
  AddLabelled(grid, 0, QStringLiteral("源："), kComboCropSource, new QComboBox);
  grid->addWidget(Add(kCheckCrop, new QCheckBox(QStringLiteral("切图"))), 1, 0);
  const std::vector<std::pair<int, QString>> crop = {
      {kEditCropX, "x:"},
      {kEditCropY, "y:"},
      {kEditCropWidth, "width:"},
      {kEditCropHeight, "height:"},
  };
  // The counter runs on through the whole group: the crop fields take rows 2 to 5, the scale check
  // box row 6 and its two fields rows 7 and 8.
  int row = 2;
  for (const auto& [id, label] : crop)
    AddLabelled(grid, row++, label, id, new QLineEdit);
  grid->addWidget(Add(kCheckScale, new QCheckBox(QStringLiteral("缩放"))),
                  row++, 0);
  AddLabelled(grid, row++, "width:", kEditScaleWidth, new QLineEdit);
  AddLabelled(grid, row++, "height:", kEditScaleHeight, new QLineEdit);
  return group;
}

QGroupBox* MainDialog::BuildMergeGroup() {
  auto* group = new QGroupBox(QStringLiteral("合流"));
  auto* grid = new QGridLayout(group);
  grid->addWidget(Add(kCheckMerge, new QCheckBox(QStringLiteral("开启合流"))),
                  0, 0);
  grid->addWidget(
      Add(kButtonMergeSettings, new QPushButton(QStringLiteral("配置"))), 0, 1);
  grid->addWidget(
      Add(kButtonDirectStreaming, new QPushButton(QStringLiteral("单流转推"))),
      1, 1);
  grid->addWidget(
      Add(kCheckMergeStretch, new QCheckBox(QStringLiteral("合流填充模式"))), 1,
      0);
  return group;
}

QGroupBox* MainDialog::BuildMultiStreamGroup() {
  auto* group = new QGroupBox(QStringLiteral("多流"));
  auto* grid = new QGridLayout(group);
  grid->addWidget(
      Add(kButtonMultiProfile, new QPushButton(QStringLiteral("开启多流"))), 0,
      0, 1, 2);
  AddLabelled(grid, 1, QStringLiteral("profile:"), kComboProfile,
              new QComboBox);
  return group;
}

QGroupBox* MainDialog::BuildUserGroup() {
  auto* group = new QGroupBox(QStringLiteral("房间用户信息"));
  auto* box = new QVBoxLayout(group);
  // Registered by id like the other controls, but also kept as a typed pointer for the row
  // methods. Column 0 must stay the user id, because RemoveUserRow and SelectedUser read it from
  // there.
  users_ = Add(kUserList, new QTreeWidget);
  users_->setColumnCount(2);
  users_->setHeaderLabels(
      {QStringLiteral("用户 ID"), QStringLiteral("用户发布流状态")});
  users_->setRootIsDecorated(false);
  // A click in either column selects the whole row, and so the user that SelectedUser returns.
  users_->setSelectionBehavior(QAbstractItemView::SelectRows);
  users_->header()->resizeSection(0, 100);
  users_->header()->resizeSection(1, 350);
  box->addWidget(users_);
  box->addWidget(Add(kButtonKick, new QPushButton(QStringLiteral("踢出房间"))));
  return group;
}

QWidget* MainDialog::BuildButtonRow() {
  auto* row = new QWidget;
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(Add(kButtonChat, new QPushButton(QStringLiteral("聊天"))));
  box->addWidget(Add(kButtonSei, new QPushButton(QStringLiteral("开启SEI"))));
  box->addWidget(Add(kCheckStats, new QCheckBox(QStringLiteral("打开统计"))));
  box->addWidget(
      Add(kButtonSubscribe, new QPushButton(QStringLiteral("订阅流"))));
  return row;
}

// The id must belong to a button that BuildControls has added, as the lookup result goes straight
// to connect. The checked state is not passed on; Qt sends clicked after the state has changed, so
// IsChecked already gives the new one inside the handler.
void MainDialog::OnClicked(int id, std::function<void()> handler) {
  auto* button = Control<QAbstractButton>(id);
  connect(button, &QAbstractButton::clicked, this,
          [handler = std::move(handler)] { handler(); });
}

// Responds to the user's choices only: SetItems and SelectIndex do not send activated, so the
// controller can refill a list from a handler without being called again.
void MainDialog::OnSelected(int id, std::function<void()> handler) {
  auto* combo = Control<QComboBox>(id);
  connect(combo, QOverload<int>::of(&QComboBox::activated), this,
          [handler = std::move(handler)](int) { handler(); });
}

void MainDialog::ConnectHandlers() {
  // The handlers keep this plain pointer, so controller_ must not be replaced by another
  // controller once they are connected.
  DemoController* c = controller_.get();
  OnClicked(kButtonLogin, [c] { c->OnLoginButton(); });
  OnClicked(kButtonKick, [c] { c->OnKickButton(); });
  OnClicked(kButtonSubscribe, [c] { c->OnSubscribeButton(); });
  OnSelected(kComboProfile, [c] { c->OnProfileSelect(); });
  const std::vector<std::pair<int, TrackKind>> track_checks = {
      {kCheckCamera, TrackKind::kCamera},
      {kCheckScreen, TrackKind::kScreen},
      {kCheckCustomVideo, TrackKind::kCustomVideo},
      {kCheckMicrophone, TrackKind::kMicrophone},
      {kCheckCustomAudio, TrackKind::kCustomAudio},
  };
  // kind = kind makes a copy of the structured binding, which a lambda could not capture by plain
  // name before C++20.
  for (const auto& [id, kind] : track_checks)
    OnClicked(id, [c, kind = kind] { c->OnTrackCheck(kind); });
  OnClicked(kCheckMonitor, [c] { c->OnMonitorCheck(); });
  OnClicked(kCheckMuteAudio, [c] { c->OnMuteAudioCheck(); });
  OnClicked(kCheckMuteVideo, [c] { c->OnMuteVideoCheck(); });
  OnSelected(kComboRecording, [c] { c->OnRecordingDeviceSelect(); });
  OnSelected(kComboPlayback, [c] { c->OnPlaybackDeviceSelect(); });
  OnClicked(kButtonRefreshCameras, [c] { c->OnRefreshCameras(); });
  OnClicked(kButtonRefreshScreens, [c] { c->OnRefreshScreens(); });
  OnClicked(kButtonMultiProfile, [c] { c->OnMultiProfileButton(); });
  // Unlike clicked and activated, valueChanged also follows changes made by code, and it is sent
  // repeatedly during a drag. The handler passes the id alone; the position can be read with
  // SliderPosition.
  for (int id : {kSliderRecordingVolume, kSliderPlaybackVolume}) {
    connect(Control<QSlider>(id), &QSlider::valueChanged, this,
            [c, id](int) { c->OnVolumeSlider(id); });
  }
}

void MainDialog::InstallWindowControls() {
  // The feature windows (merge streaming, chat, statistics, video effects)
  // connect their controls of this dialog here and join the room's life
  // through controller_->AddExtension.
  auto windows = std::make_unique<DemoWindows>(
      std::make_unique<ControllerWindowHost>(controller_.get()), this,
      [this](int id) { return controls_.value(id); });
  // The controller is given a plain pointer while extensions_ owns the object, so an entry has to
  // stay in extensions_ for as long as the controller may call it.
  controller_->AddExtension(windows.get());
  extensions_.push_back(std::move(windows));
}

VideoSurface* MainDialog::RenderWindow(const std::string& track_id) const {
  auto it = render_windows_.find(track_id);
  return it == render_windows_.end() ? nullptr : it->second.get();
}

bool MainDialog::IsChecked(int id) {
  auto* button = Control<QAbstractButton>(id);
  return button && button->isChecked();
}

// setChecked sends toggled but not clicked. The handlers made by OnClicked therefore stay quiet,
// while a listener on toggled, such as the one for the merge stretch box, does run.
void MainDialog::SetChecked(int id, bool checked) {
  if (auto* button = Control<QAbstractButton>(id))
    button->setChecked(checked);
}

void MainDialog::SetEnabled(int id, bool enabled) {
  if (QWidget* widget = controls_.value(id))
    widget->setEnabled(enabled);
}

// The widget's type decides what its text is: the content of an edit, the caption of a button or
// the current entry of a drop-down. Anything else, an unknown id included, gives an empty string.
std::string MainDialog::Text(int id) {
  QWidget* widget = controls_.value(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    return ToUtf8(edit->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
    return ToUtf8(button->text());
  if (auto* combo = qobject_cast<QComboBox*>(widget))
    return ToUtf8(combo->currentText());
  return std::string();
}

// Drop-downs are readable through Text but ignored here; their entries are set with SetItems.
void MainDialog::SetText(int id, const std::string& text) {
  QWidget* widget = controls_.value(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setText(FromUtf8(text));
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(FromUtf8(text));
}

void MainDialog::SetItems(int id, const std::vector<std::string>& items) {
  auto* combo = Control<QComboBox>(id);
  if (!combo)
    return;
  // Clearing drops the old selection, and Qt makes the first entry added the current one. The list
  // thus ends at index 0, or at -1 when items is empty, and a caller that wants the former choice
  // has to select it again.
  combo->clear();
  for (const std::string& item : items)
    combo->addItem(FromUtf8(item));
}

int MainDialog::SelectedIndex(int id) {
  auto* combo = Control<QComboBox>(id);
  return combo ? combo->currentIndex() : -1;
}

// An index of -1 leaves the box with no selection.
void MainDialog::SelectIndex(int id, int index) {
  if (auto* combo = Control<QComboBox>(id))
    combo->setCurrentIndex(index);
}

// A missing slider reads as 0, the same as one at its lowest position.
int MainDialog::SliderPosition(int id) {
  auto* slider = Control<QSlider>(id);
  return slider ? slider->value() : 0;
}

void MainDialog::SetStatus(int pane, const std::string& text) {
  if (pane >= 0 && pane < 3)
    panes_[pane]->setText(FromUtf8(text));
}

void MainDialog::InsertUserRow(const std::string& user_id,
                               const std::string& user_data) {
  auto* item = new QTreeWidgetItem({FromUtf8(user_id), FromUtf8(user_data)});
  // New rows go on top, so adding "a" and then "b" shows b above a. The tree owns the item from
  // here on.
  users_->insertTopLevelItem(0, item);
}

void MainDialog::RemoveUserRow(const std::string& user_id) {
  const QString id = FromUtf8(user_id);
  for (int row = 0; row < users_->topLevelItemCount(); ++row) {
    // Ids are compared without regard to case, so removing "Bob" also finds a row "bob". The
    // search runs from the top and stops at the first match, which among duplicates is the row
    // added last.
    if (users_->topLevelItem(row)->text(0).compare(id, Qt::CaseInsensitive) ==
        0) {
      // takeTopLevelItem hands the item back to the caller, so it has to be deleted here.
      delete users_->takeTopLevelItem(row);
      return;
    }
  }
}

void MainDialog::ClearUserRows() {
  users_->clear();
}

std::string MainDialog::SelectedUser() {
  QTreeWidgetItem* item = users_->currentItem();
  // A row can stay current after it has been deselected, so both are tested. An empty string means
  // that no user is selected.
  return item && item->isSelected() ? ToUtf8(item->text(0)) : std::string();
}

void MainDialog::ShowNotice(const std::string& text) {
  // Modeless, so that no caller waits for the user.
  auto* box = new QMessageBox(QMessageBox::NoIcon, windowTitle(),
                              FromUtf8(text), QMessageBox::Ok, this);
  // The box deletes itself when closed; one still open is deleted with the dialog, its parent.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

zelvo::ZVWindowHandle MainDialog::PreviewWindow(int id) {
  auto* surface = Control<VideoSurface>(id);
  return surface ? surface->NativeHandle() : 0;
}

void MainDialog::RepaintPreview(int id) {
  if (auto* surface = Control<VideoSurface>(id))
    surface->update();
}

zelvo::ZVWindowHandle MainDialog::OpenRenderWindow(const std::string& track_id,
                                                   const std::string& title) {
  // The window has no parent, so the unique_ptr alone owns it, first here and then in
  // render_windows_.
  auto window = std::make_unique<VideoSurface>();
  window->setWindowFlags(Qt::Window);
  window->setWindowTitle(FromUtf8(title));
  window->setObjectName(FromUtf8("render_" + track_id));
  window->resize(320, 240);
  window->showNormal();
  // Without a handle the early return destroys the new window and leaves the map as it was; the
  // caller sees 0.
  const zelvo::ZVWindowHandle handle = window->NativeHandle();
  if (!handle)
    return 0;
  // A window already open under this track id is destroyed by the assignment, so there is one
  // window for each id.
  render_windows_[track_id] = std::move(window);
  return handle;
}

// Erasing the entry destroys the window, so its handle must not be used afterwards. An unknown id
// changes nothing.
void MainDialog::CloseRenderWindow(const std::string& track_id) {
  render_windows_.erase(track_id);
}

void MainDialog::MoveRenderWindow(const std::string& track_id,
                                  const WindowRect& rect) {
  VideoSurface* window = RenderWindow(track_id);
  if (!window)
    return;
  // For a top-level window move places the outer corner, frame included, while resize sets the
  // area inside the frame.
  window->move(rect.x, rect.y);
  window->resize(rect.width, rect.height);
  window->update();
}

WindowRect MainDialog::Frame() {
  // frameGeometry includes the title bar and borders, so the rectangle is what the dialog covers
  // on screen.
  const QRect frame = frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void MainDialog::RestoreIfMinimized() {
  // showNormal would also undo a maximized window, hence the test.
  if (isMinimized())
    showNormal();
}

// Starting a clock that already runs restarts its interval, so the next tick comes a full 100 ms
// after the call.
void MainDialog::SetCallClockRunning(bool running) {
  if (running)
    call_clock_.start();
  else
    call_clock_.stop();
}

}  // namespace zvdemo
