// Main of the demo's widget tests: a private Xvfb display for the whole
// program and one QApplication on it.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "gtest/gtest.h"
#include "tests/fixtures/skip_reporting.h"
#include "tests/fixtures/xvfb_display.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zvtest::XvfbDisplay display;
  if (!display.running()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // No session bus: Qt's accessibility and theme look-ups would keep
  // D-Bus connections (and their memory) for the life of the process.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // The widgets draw without OpenGL; Mesa's driver, once loaded, keeps
  // memory until the process ends.
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  QApplication app(argc, argv);
  return zvtest::RunAllTestsReportingSkips();
}
