// The Qt main dialog over a fake library, under an Xvfb of its own: its
// controls, login through its button, and remote render windows that are
// real X11 windows.
#include "demo/ui/main_dialog.h"

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <thread>

#include "demo/core/demo_texts.h"
#include "demo/ui/video_surface.h"
#include "gtest/gtest.h"
#include "tests/demo/demo_fakes.h"
#include "tests/demo/x11_probe.h"
#include "tests/fixtures/xvfb_display.h"

namespace zvdemo {
namespace test {
namespace {

// Runs the Qt event loop until `done` holds; false after `timeout_ms`.
bool SpinUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  // The condition is tested before the clock, so one that already holds returns true without
  // handling any event. It runs on the calling thread between rounds of events, so it may touch
  // widgets.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class MainDialogTest : public ::testing::Test {
 protected:
  // The display and the application serve the whole suite, as a process can have only one
  // QApplication at a time. Without a running Xvfb app_ stays null, and SetUp then skips each
  // test.
  static void SetUpTestSuite() {
    xvfb_ = new zvtest::XvfbDisplay("1600x1000x24");
    if (!xvfb_->running())
      return;
    // QApplication picks its platform plugin when it is built, so these variables have to be set
    // before that. The last argument overwrites values from the caller's environment.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt's own OpenGL and session bus are of no use here.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so locals on
    // the stack would dangle once this function returns.
    static int argc = 1;
    static char name[] = "main_dialog_guitests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    // The application is connected to the display, so it has to go first.
    delete app_;
    app_ = nullptr;
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    if (!app_)
      GTEST_SKIP() << "no Xvfb";
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char folder[] = "/tmp/zvdemo_dialog_XXXXXX";
    dir_ = mkdtemp(folder);
    options_.config_path = dir_ + "/config";
    options_.media_dir = dir_;
    dialog_ = std::make_unique<MainDialog>(&sdk_, options_);
    dialog_->show();
    // Leaves room on the left, where the login test expects the remote render window to appear.
    dialog_->move(400, 50);
    ASSERT_TRUE(SpinUntil([&] { return dialog_->isVisible(); }));
    dialog_->Start();
  }

  void TearDown() override {
    // The dialog goes before its files, and the config file before the folder, since rmdir removes
    // only an empty one. GoogleTest also calls this after a skipped SetUp; then the dialog is
    // null, the paths are empty and both removals just fail.
    dialog_.reset();
    unlink(options_.config_path.c_str());
    rmdir(dir_.c_str());
  }

  template <typename T>
  T* Control(int id) {
    return dialog_->Control<T>(id);
  }

  static zvtest::XvfbDisplay* xvfb_;
  static QApplication* app_;
  std::string dir_;
  DemoController::Options options_;
  // Declared before dialog_, which holds a pointer to it, so it is also destroyed after the
  // dialog.
  FakeSdk sdk_;
  std::unique_ptr<MainDialog> dialog_;
};

zvtest::XvfbDisplay* MainDialogTest::xvfb_ = nullptr;
QApplication* MainDialogTest::app_ = nullptr;

TEST_F(MainDialogTest, EveryControlIsThereByItsId) {
  for (int id :
       {kEditUserId, kEditRoomName, kEditAppId, kEditCropX, kEditCropY,
        kEditCropWidth, kEditCropHeight, kEditScaleWidth, kEditScaleHeight}) {
    EXPECT_NE(Control<QLineEdit>(id), nullptr) << id;
  }
  for (int id :
       {kButtonLogin, kButtonChat, kButtonSei, kButtonSubscribe,
        kButtonRefreshCameras, kButtonKick, kButtonRefreshScreens,
        kButtonMergeSettings, kButtonMultiProfile, kButtonDirectStreaming}) {
    EXPECT_NE(Control<QPushButton>(id), nullptr) << id;
  }
  for (int id :
       {kCheckMuteAudio, kCheckMuteVideo, kCheckMerge, kCheckTcp,
        kCheckMergeStretch, kCheckCrop, kCheckMonitor, kCheckLocalMirror,
        kCheckCustomVideo, kCheckCustomAudio, kCheckRemoteMirror, kCheckCamera,
        kCheckScreen, kCheckMicrophone, kCheckPicture, kCheckScale,
        kCheckWindowGraphics, kCheckCameraMirror, kCheckStats}) {
    EXPECT_NE(Control<QCheckBox>(id), nullptr) << id;
  }
  for (int id :
       {kComboCamera, kComboRecording, kComboPlayback, kComboLocalRotation,
        kComboScreen, kComboRemoteRotation, kComboProfile, kComboLocalFill,
        kComboRemoteFill, kComboCropSource}) {
    EXPECT_NE(Control<QComboBox>(id), nullptr) << id;
  }
  for (int id :
       {kPreviewCamera, kPreviewCustomVideo, kPreviewScreen, kPreviewScreen2}) {
    EXPECT_NE(Control<VideoSurface>(id), nullptr) << id;
  }
  EXPECT_NE(Control<QSlider>(kSliderRecordingVolume), nullptr);
  EXPECT_NE(Control<QTreeWidget>(kUserList), nullptr);
  // These are the states right after Start, before any login.
  EXPECT_FALSE(Control<QCheckBox>(kCheckTcp)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(kButtonDirectStreaming)->isEnabled());
  EXPECT_EQ(Control<QComboBox>(kComboRemoteFill)->currentText(), "ASPECT_FIT");
  EXPECT_EQ(Control<QPushButton>(kButtonMultiProfile)->text(),
            QString::fromUtf8(texts::kMultiProfileOn));

  // The previews are native windows of their own for the renderers.
  X11Probe probe;
  ASSERT_TRUE(probe.connected());
  // A handle equal to the dialog's own would make a renderer draw over the controls, so the
  // preview needs a window that the X server knows separately.
  const zelvo::ZVWindowHandle preview = dialog_->PreviewWindow(kPreviewCamera);
  EXPECT_NE(preview, 0u);
  EXPECT_NE(preview, static_cast<zelvo::ZVWindowHandle>(dialog_->winId()));
  EXPECT_TRUE(probe.Exists(preview));
}

TEST_F(MainDialogTest, LoginAndRemoteRenderWindows) {
  Control<QLineEdit>(kEditRoomName)->setText("room1");
  Control<QLineEdit>(kEditUserId)->setText("alice");
  // The closed gate holds back the token, which freezes the login halfway, so that the disabled
  // button and its caption can be checked without a race.
  sdk_.CloseTokenGate();
  Control<QPushButton>(kButtonLogin)->click();
  ASSERT_TRUE(sdk_.WaitTokenRequests(1));
  // The window stays responsive while the token request waits.
  EXPECT_FALSE(Control<QPushButton>(kButtonLogin)->isEnabled());
  EXPECT_EQ(Control<QPushButton>(kButtonLogin)->text(),
            QString::fromUtf8(texts::kLoggingIn));
  sdk_.OpenTokenGate();
  // The join follows the token only after more work on the event loop, so the loop has to turn
  // before the client sees it.
  ASSERT_TRUE(SpinUntil([&] { return !sdk_.client->joins.empty(); }));

  // Callbacks come from a library thread.
  FakeRemoteVideoTrack video;
  video.track_id = "v1";
  video.user_id = "bob";
  video.tag = "camera";
  zelvo::ZVRemoteUser bob;
  bob.user_id = "bob";
  bob.video_tracks = {&video};
  // The client's list is filled before the callbacks run, so that both tell the same story about
  // bob.
  sdk_.client->remote_users = {bob};
  // The GUI thread stands still in join() here, so a callback that waited for it would deadlock.
  // The callbacks only hand their work over, and the window appears once SpinUntil turns the loop.
  std::thread([&] {
    sdk_.client_listener->OnConnectionStateChanged(
        zelvo::ZVConnectionState::kConnected, nullptr);
    sdk_.client_listener->OnUserJoined("bob", "");
    sdk_.client_listener->OnSubscribed("bob", {}, {&video});
  }).join();
  ASSERT_TRUE(SpinUntil([&] { return dialog_->RenderWindow("v1"); }));
  EXPECT_EQ(Control<QPushButton>(kButtonLogin)->text(),
            QString::fromUtf8(texts::kLeave));
  // Two rows for one remote user: the local user has a row as well.
  EXPECT_EQ(Control<QTreeWidget>(kUserList)->topLevelItemCount(), 2);

  X11Probe probe;
  ASSERT_TRUE(probe.connected());
  ASSERT_FALSE(video.plays.empty());
  // The track must play into the very window that the dialog made for it, so the handle from the
  // last Play call is compared with the native one. The window's title joins user id, track id and
  // tag: "bob", "v1" and "camera" give "bob_v1_camera".
  const unsigned long window = video.plays.back().window;
  EXPECT_EQ(window, dialog_->RenderWindow("v1")->NativeHandle());
  ASSERT_TRUE(SpinUntil([&] { return probe.FindWindow("bob_v1_camera"); }));
  EXPECT_LT(dialog_->RenderWindow("v1")->frameGeometry().x(),
            dialog_->frameGeometry().x());

  // Leaving closes the render window.
  Control<QPushButton>(kButtonLogin)->click();
  // The dialog forgets the window during the click itself, while the X server may drop it a little
  // later, hence the wait on the next line.
  EXPECT_EQ(dialog_->RenderWindow("v1"), nullptr);
  EXPECT_TRUE(SpinUntil([&] { return !probe.Exists(window); }));
  EXPECT_EQ(Control<QPushButton>(kButtonLogin)->text(),
            QString::fromUtf8(texts::kLogin));
  EXPECT_EQ(Control<QTreeWidget>(kUserList)->topLevelItemCount(), 0);
}

TEST_F(MainDialogTest, NoticesDoNotWaitForTheUser) {
  dialog_->ShowNotice("hello");  // returns without anyone pressing OK
  // The box is a child of the dialog, which is how it can be found here. Not being modal, it
  // leaves the dialog usable while it is open.
  const QList<QMessageBox*> boxes = dialog_->findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0]->text(), "hello");
  EXPECT_FALSE(boxes[0]->isModal());
}

}  // namespace
}  // namespace test
}  // namespace zvdemo
