// The dialog demo over the real library, against the local room server and
// the headless second client, under an Xvfb of its own: log in, publish,
// see the other client's video move in a render window, chat, open the
// merge and statistics windows, log out.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

#include "demo/core/demo_texts.h"
#include "demo/core/media_files.h"
#include "demo/ui/main_dialog.h"
#include "demo/ui/video_surface.h"
#include "demo/zvrtc_sdk.h"
#include "gtest/gtest.h"
#include "tests/demo/child_process.h"
#include "tests/demo/x11_probe.h"
#include "tests/fixtures/xvfb_display.h"
#include "tests/gui/gl_driver_pin.h"

namespace zvdemo {
namespace test {
namespace {

// Runs the real dialog in this process, with the room server and the second client as child
// processes. SetUp brings things up in order of need: display, media files, server, environment,
// peer, then the Qt application and the dialog. The test acts through the dialog's controls and
// checks the outcome from three sides: the controller's state, the titles and pixels read over X,
// and the peer's printed lines. TearDown works back from the dialog to the display.
constexpr auto kStartTime = std::chrono::seconds(20);

// The condition is tested before the clock, so one that already holds succeeds without handling an
// event. Between tests pending Qt events are handled for up to 20 ms, which lets the dialog make
// progress while the test waits.
bool SpinUntil(const std::function<bool()>& done, int timeout_ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class DemoSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<zvtest::XvfbDisplay>("1920x1080x24");
    ASSERT_TRUE(xvfb_->running());
    char folder[] = "/tmp/zvdemo_smoke_XXXXXX";
    dir_ = mkdtemp(folder);
    // dir_ is an absolute path, so the paths built from it below still hold after the change of
    // folder.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_TRUE(EnsureMediaFiles("."));

    const int service_port = FreeLoopbackPort();
    const int signal_port = FreeLoopbackPort();
    localroom_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        ZV_LOCALROOM_PROGRAM, "--dir", dir_ + "/localroom-data",
        "--service-port", std::to_string(service_port), "--signal-port",
        std::to_string(signal_port)});
    ASSERT_TRUE(localroom_->started());
    QElapsedTimer timer;
    timer.start();
    // A started process may not be listening yet, so both ports are tried every 20 ms, for at most
    // 20 seconds.
    while (!PortAccepts(service_port) || !PortAccepts(signal_port)) {
      ASSERT_LT(timer.elapsed(), 20000) << localroom_->Output();
      usleep(20000);
    }
    const std::string service = "127.0.0.1:" + std::to_string(service_port);
    // These are set before the peer starts, as its arguments name no server, and before the dialog
    // starts in this process. The final 1 replaces a value that is already set.
    setenv("ZVRTC_ROOM_SERVICE", service.c_str(), 1);
    setenv("ZVRTC_QOS_ENDPOINT", service.c_str(), 1);
    setenv("ZVRTC_DEMO_APP_SERVER", service.c_str(), 1);
    setenv("ZVRTC_CA_FILE", (dir_ + "/localroom-data/ca.pem").c_str(), 1);

    peer_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ZV_DEMO_PEER_PROGRAM, "--room", "smoke",
                                 "--user", "peer"},
        dir_);
    // Once this line is printed the peer's clip is in the room, so the dialog has something to
    // show after its login.
    ASSERT_TRUE(peer_->WaitForLine("peer: published", kStartTime))
        << peer_->Output();

    // Qt picks its platform plugin while the QApplication is being built, so these variables must
    // be in place by then.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt's own OpenGL and session bus are of no use here.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlast this method.
    static int argc = 1;
    static char name[] = "demo_smoke_guitests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    DemoController::Options options;
    options.app_server = service;
    dialog_ = std::make_unique<MainDialog>(&sdk_, options);
    dialog_->show();
    dialog_->move(400, 40);
    dialog_->Start();
  }

  void TearDown() override {
    // Widgets must be gone before the QApplication. The peer is then stopped while the server
    // still runs, so that it can leave in order and exit with 0.
    dialog_.reset();
    app_.reset();
    // SetUp may have stopped at a failed assertion before the peer was made, and TearDown still
    // runs then.
    if (peer_) {
      peer_->Signal(SIGTERM);
      EXPECT_EQ(peer_->Wait(std::chrono::seconds(20)), 0) << peer_->Output();
    }
    peer_.reset();
    localroom_.reset();
    xvfb_.reset();
    if (!dir_.empty()) {
      const std::string command = "rm -rf '" + dir_ + "'";
      EXPECT_EQ(system(command.c_str()), 0);
    }
  }

  template <typename T>
  T* Control(int id) {
    return dialog_->Control<T>(id);
  }

  // The shown top-level window of that object name, or null.
  static QWidget* Shown(const char* name) {
    // A closed dialog can live on hidden, so the name alone is not enough to tell that a window is
    // open.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == name && widget->isVisible())
        return widget;
    }
    return nullptr;
  }

  std::string RemoteVideoId() {
    // An id may be listed without having a window, so the first one that has a window is taken. An
    // empty string means there is none yet.
    for (const std::string& id : dialog_->controller().render_window_ids()) {
      if (dialog_->RenderWindow(id))
        return id;
    }
    return std::string();
  }

  std::unique_ptr<zvtest::XvfbDisplay> xvfb_;
  std::string dir_;
  std::unique_ptr<ChildProcess> localroom_;
  std::unique_ptr<ChildProcess> peer_;
  std::unique_ptr<QApplication> app_;
  // The dialog takes the address of this object, so it is declared first and outlives the dialog.
  ZvrtcSdk sdk_;
  std::unique_ptr<MainDialog> dialog_;
};

TEST_F(DemoSmokeTest, LogInPublishWatchChatOpenTheWindowsLogOut) {
  // The peer was started with the same room name, which is what brings the two clients together.
  Control<QLineEdit>(kEditRoomName)->setText("smoke");
  Control<QLineEdit>(kEditUserId)->setText("you");
  Control<QCheckBox>(kCheckCustomVideo)->setChecked(true);
  Control<QCheckBox>(kCheckCustomAudio)->setChecked(true);
  Control<QPushButton>(kButtonLogin)->click();
  // One button serves for login and leave, and its text turning to kLeave is the sign that the
  // login went through.
  ASSERT_TRUE(SpinUntil([&] {
    return Control<QPushButton>(kButtonLogin)->text() ==
           QString::fromUtf8(texts::kLeave);
  })) << dialog_->Text(kButtonLogin);

  // Published: the server gave the custom tracks their ids.
  DemoController& controller = dialog_->controller();
  ASSERT_TRUE(SpinUntil([&] {
    return controller.custom_video_track() &&
           !controller.custom_video_track()->GetTrackID().empty() &&
           controller.custom_audio_track() &&
           !controller.custom_audio_track()->GetTrackID().empty();
  }));

  // The other client's clip plays in a render window of its own.
  ASSERT_TRUE(SpinUntil([&] { return !RemoteVideoId().empty(); }));
  VideoSurface* window = dialog_->RenderWindow(RemoteVideoId());
  // The handle is kept as a number because it is checked again at the end, after the window object
  // is gone.
  const unsigned long handle = window->NativeHandle();
  X11Probe probe;
  ASSERT_TRUE(probe.connected());
  EXPECT_EQ(probe.Title(handle).compare(0, 5, "peer_"), 0)
      << probe.Title(handle);
  int width = 0, height = 0;
  std::vector<uint8_t> first, second;
  // The first grab is repeated until at least half of it is lit, then kept as the reference: a
  // share of 0.3 is grabbed again, one of 0.6 stays. Later grabs are compared with it until one is
  // more than half lit and differs by more than 0.002, so a black window or a still picture runs
  // into the timeout.
  const bool moving = SpinUntil([&] {
    if (first.empty() || LitShare(first) < 0.5) {
      first = probe.Grab(handle, &width, &height);
      return false;
    }
    second = probe.Grab(handle, &width, &height);
    return LitShare(second) > 0.5 && ChangedShare(first, second) > 0.002;
  });
  EXPECT_TRUE(moving) << "lit " << LitShare(first) << " " << LitShare(second)
                      << ", changed " << ChangedShare(first, second);
  // The renderer has drawn with GL: its driver stays loaded, so the leak
  // checker can name the driver's own allocations.
  zelvo::test::PinGlDrivers();

  // A chat line typed into the chat window reaches the other client.
  Control<QPushButton>(kButtonChat)->click();
  QWidget* chat = nullptr;
  // The assignment inside the condition is meant: it keeps the pointer for the lines below and
  // ends the wait once it is not null.
  ASSERT_TRUE(SpinUntil([&] { return (chat = Shown("MessageDialog")); }));
  chat->findChild<QLineEdit*>("c1035")->setText("hello from the demo");
  chat->findChild<QPushButton*>("c1005")->click();
  EXPECT_TRUE(peer_->WaitForLine("peer: message you hello from the demo",
                                 std::chrono::seconds(20)))
      << peer_->Output();
  chat->close();

  // The merge settings and the statistics windows open; statistics of the
  // published clip arrive.
  Control<QPushButton>(kButtonMergeSettings)->click();
  QWidget* merge = nullptr;
  ASSERT_TRUE(SpinUntil([&] { return (merge = Shown("MergeDialog")); }));
  // This button ends the merge dialog as rejected, so the settings stay as they were.
  merge->findChild<QPushButton*>("c1021")->click();
  Control<QCheckBox>(kCheckStats)->click();
  QWidget* stats = nullptr;
  ASSERT_TRUE(SpinUntil([&] { return (stats = Shown("StatsDialog")); }));
  EXPECT_TRUE(SpinUntil([&] {
    auto* log = stats->findChild<QPlainTextEdit*>("c1069");
    return log && !log->toPlainText().isEmpty();
  }));

  Control<QPushButton>(kButtonLogin)->click();
  // The text, the list of ids and the statistics window are checked without handling further
  // events, so the click itself must have done the whole logout. The X server's side of the render
  // window may take longer and is waited for.
  EXPECT_EQ(Control<QPushButton>(kButtonLogin)->text(),
            QString::fromUtf8(texts::kLogin));
  EXPECT_TRUE(controller.render_window_ids().empty());
  EXPECT_EQ(Shown("StatsDialog"), nullptr);
  EXPECT_TRUE(SpinUntil([&] { return !probe.Exists(handle); }));
}

}  // namespace
}  // namespace test
}  // namespace zvdemo
