/*
 * Starts a private Xvfb server for a test program and gives its tests windows to paint and pixels
 * to read back. SetUp starts the server first and then opens one connection, kept in a file-wide
 * pointer that the window class and the pixel reader share, so both work only between SetUp and
 * TearDown. Changes to a window end in XSync, so the server has processed them before the test
 * goes on.
 */
#include "tests/gui/xvfb_environment.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "tests/fixtures/xvfb_display.h"

namespace zelvo {
namespace test {

namespace {

Display* g_display = nullptr;

unsigned long PixelOf(uint32_t rgb) {
  // The Xvfb screen is 24-bit TrueColor, 0xRRGGBB.
  return rgb;
}

}  // namespace

XvfbEnvironment::XvfbEnvironment() = default;

// Defined here, where XvfbDisplay is a complete type: the header only declares it, and unique_ptr
// needs the full class to delete it.
XvfbEnvironment::~XvfbEnvironment() = default;

void XvfbEnvironment::SetUp() {
  // Mesa's software rasteriser would otherwise start a thread a core and
  // take the machine from the tests that run beside this one.
  setenv("LP_NUM_THREADS", "1", 0);
  // The depth of 24 is what lets PixelOf pass 0xRRGGBB through unchanged.
  server_ = std::make_unique<::zvtest::XvfbDisplay>("1280x800x24");
  ASSERT_TRUE(server_->running()) << "Xvfb did not start";
  g_display = XOpenDisplay(server_->name().c_str());
  ASSERT_NE(nullptr, g_display);
  // Black, so that what is drawn or captured stands out from it.
  const Window root = DefaultRootWindow(g_display);
  // Setting the background repaints nothing by itself; the clear that follows makes it visible.
  XSetWindowBackground(g_display, root, BlackPixel(g_display, 0));
  XClearWindow(g_display, root);
  XSync(g_display, False);
}

void XvfbEnvironment::TearDown() {
  // Null when an assertion ended SetUp early. The connection closes before the server stops, since
  // Xlib ends the process by default when a connection breaks.
  if (g_display) {
    XCloseDisplay(g_display);
    g_display = nullptr;
  }
  server_.reset();
}

Display* XvfbEnvironment::display() {
  return g_display;
}

TestWindow::TestWindow(int x, int y, int width, int height, uint32_t rgb) {
  Display* display = XvfbEnvironment::display();
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes = {};
  attributes.background_pixel = PixelOf(rgb);
  attributes.override_redirect = False;
  window_ = XCreateWindow(display, RootWindow(display, screen), x, y, width,
                          height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel, &attributes);
  XMapRaised(display, window_);
  XSync(display, False);
}

TestWindow::~TestWindow() {
  Destroy();
}

void TestWindow::Destroy() {
  // Zero after an earlier Destroy, so a test may destroy the window itself and the destructor then
  // does nothing.
  if (!window_)
    return;
  XDestroyWindow(XvfbEnvironment::display(), window_);
  XSync(XvfbEnvironment::display(), False);
  window_ = 0;
}

void TestWindow::Fill(int x, int y, int width, int height, uint32_t rgb) {
  Display* display = XvfbEnvironment::display();
  GC gc = XCreateGC(display, window_, 0, nullptr);
  XSetForeground(display, gc, PixelOf(rgb));
  XFillRectangle(display, window_, gc, x, y, width, height);
  XFreeGC(display, gc);
  XSync(display, False);
}

void TestWindow::MoveResize(int x, int y, int width, int height) {
  XMoveResizeWindow(XvfbEnvironment::display(), window_, x, y, width, height);
  XSync(XvfbEnvironment::display(), False);
}

void TestWindow::SetTitle(const std::string& title) {
  XStoreName(XvfbEnvironment::display(), window_, title.c_str());
  XSync(XvfbEnvironment::display(), False);
}

void TestWindow::SetPid(long pid) {
  Display* display = XvfbEnvironment::display();
  Atom atom = XInternAtom(display, "_NET_WM_PID", False);
  // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the pid must
  // stay a long.
  XChangeProperty(display, window_, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XSync(display, False);
}

uint32_t ReadPixel(Window window, int x, int y) {
  Display* display = XvfbEnvironment::display();
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  // Stands for a pixel that could not be read; a window painted in this very colour would look the
  // same.
  if (!image)
    return 0xdeadbe;
  const uint32_t pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

}  // namespace test
}  // namespace zelvo
