// ZVRTCStreamingDemo: the dialog demo of the library.
//
//   ZVRTCStreamingDemo [--room NAME] [--user ID] [--publish-files] [--join]
//   ZVRTCStreamingDemo --check-display
//
// --room and --user fill the login edits (else the "config" file does),
// --publish-files ticks the two file-fed sources, --join logs in at once;
// --check-display only says whether there is a display to open. SIGINT and
// SIGTERM close the dialog as its close box does.
// The application server that issues room tokens is ZVRTC_DEMO_APP_SERVER
// (host[:port]; default the room service of ZVRTC_ROOM_SERVICE, else the
// local room server).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/core/media_files.h"
#include "demo/core/render_layout.h"
#include "demo/ui/main_dialog.h"
#include "demo/x11_display.h"
#include "demo/zvrtc_sdk.h"

namespace {

struct Arguments {
  std::string room;
  std::string user;
  bool publish_files = false;
  bool join = false;
  bool check_display = false;
};

bool ParseArguments(int argc, char** argv, Arguments* arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--publish-files") {
      arguments->publish_files = true;
    } else if (option == "--join") {
      arguments->join = true;
    } else if (option == "--check-display") {
      arguments->check_display = true;
    } else if ((option == "--room" || option == "--user") && i + 1 < argc) {
      (option == "--room" ? arguments->room : arguments->user) = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: ZVRTCStreamingDemo [--room NAME] [--user ID] "
                   "[--publish-files] [--join] | --check-display\n");
      return false;
    }
  }
  return true;
}

int g_stop_pipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_stop_pipe[1], &byte, 1);
}

// SIGINT and SIGTERM reach the dialog through the event loop, which closes
// it the orderly way: leave, destroy the tracks and end the engine.
void CloseOnStopSignals(QDialog* dialog) {
  if (pipe2(g_stop_pipe, O_CLOEXEC) != 0)
    return;
  auto* notifier =
      new QSocketNotifier(g_stop_pipe[0], QSocketNotifier::Read, dialog);
  QObject::connect(notifier, &QSocketNotifier::activated, dialog,
                   [dialog] { dialog->reject(); });
  struct sigaction action = {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, &arguments))
    return 2;
  // Qt would abort without a display; say so in one line instead.
  if (!zvdemo::CanOpenX11Display()) {
    std::fprintf(stderr,
                 "ZVRTCStreamingDemo: no X display to open (DISPLAY=%s); "
                 "run it in a graphical session or under Xvfb\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  if (arguments.check_display)
    return 0;
  // The library renders into X11 windows.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  if (!zvdemo::EnsureMediaFiles("."))
    std::fprintf(stderr, "ZVRTCStreamingDemo: cannot write the media files\n");

  zvdemo::DemoController::Options options;
  options.app_server = EnvOr("ZVRTC_DEMO_APP_SERVER",
                             EnvOr("ZVRTC_ROOM_SERVICE", options.app_server));
  options.default_app_id = EnvOr("ZVRTC_APP_ID", options.default_app_id);
  zvdemo::ZvrtcSdk sdk;
  zvdemo::MainDialog dialog(&sdk, options);
  QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
  CloseOnStopSignals(&dialog);
  dialog.show();
  // Room for the remote render windows, which stack to the dialog's left.
  if (dialog.frameGeometry().x() < zvdemo::kRenderWindowWidth)
    dialog.move(zvdemo::kRenderWindowWidth + 10, dialog.frameGeometry().y());
  dialog.Start();

  if (!arguments.room.empty())
    dialog.SetText(zvdemo::kEditRoomName, arguments.room);
  if (!arguments.user.empty())
    dialog.SetText(zvdemo::kEditUserId, arguments.user);
  if (arguments.publish_files) {
    dialog.SetChecked(zvdemo::kCheckCustomVideo, true);
    dialog.SetChecked(zvdemo::kCheckCustomAudio, true);
  }
  if (arguments.join) {
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.Control<QAbstractButton>(zvdemo::kButtonLogin)->click();
    });
  }
  return app.exec();
}
