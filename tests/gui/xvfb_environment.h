#ifndef TESTS_GUI_XVFB_ENVIRONMENT_H_
#define TESTS_GUI_XVFB_ENVIRONMENT_H_

#include <cstdint>
#include <memory>
#include <string>

// Before Xlib, whose macros (None, Bool) would break it.
#include "gtest/gtest.h"
#include "tests/fixtures/test_pictures.h"

#include <X11/Xlib.h>

namespace zvtest {
class XvfbDisplay;
}  // namespace zvtest

namespace zelvo {
namespace test {

// An Xvfb server of the test program's own (zvtest::XvfbDisplay) with a
// black root window, Mesa's software OpenGL through GLX, and DISPLAY
// pointing at it for the whole program.
class XvfbEnvironment : public ::testing::Environment {
 public:
  XvfbEnvironment();
  ~XvfbEnvironment() override;

  void SetUp() override;
  void TearDown() override;

  static Display* display();  // the tests' own connection

 private:
  std::unique_ptr<::zvtest::XvfbDisplay> server_;
};

// A top-level test window with a solid background colour, mapped.
class TestWindow {
 public:
  TestWindow(int x, int y, int width, int height, uint32_t rgb);
  ~TestWindow();

  Window id() const { return window_; }
  void Destroy();
  // Paints a rectangle of the window in a solid colour.
  void Fill(int x, int y, int width, int height, uint32_t rgb);
  void MoveResize(int x, int y, int width, int height);
  void SetTitle(const std::string& title);
  void SetPid(long pid);

 private:
  Window window_ = 0;
};

// The 0xRRGGBB colour of a window pixel, read back from the server.
uint32_t ReadPixel(Window window, int x, int y);

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_GUI_XVFB_ENVIRONMENT_H_
