// Main of the demo's widget tests: a private Xvfb display for the whole
// program and one QApplication on it.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "gtest/gtest.h"
#include "tests/fixtures/xvfb_display.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zvtest::XvfbDisplay display;
  if (!display.running()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
