#include "tests/gui/xvfb_environment.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvo {
namespace test {

namespace {

Display* g_display = nullptr;

unsigned long PixelOf(uint32_t rgb) {
  // The Xvfb screen is 24-bit TrueColor, 0xRRGGBB.
  return rgb;
}

}  // namespace

void XvfbEnvironment::SetUp() {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_ = fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
           "1280x800x24", "-nolisten", "tcp", "+extension", "GLX", "+extension",
           "Composite", "+extension", "DAMAGE", "-br", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd pfd = {fds[0], POLLIN, 0};
  // Xvfb writes the number and a newline once it accepts clients.
  while (number.empty() || number.back() != '\n') {
    ASSERT_GT(poll(&pfd, 1, 20000), 0) << "Xvfb did not start";
    char c;
    ASSERT_EQ(1, read(fds[0], &c, 1)) << "Xvfb exited";
    number.push_back(c);
  }
  close(fds[0]);
  number.pop_back();
  const std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  // Mesa's software rasteriser would otherwise start a thread a core and
  // take the machine from the tests that run beside this one.
  setenv("LP_NUM_THREADS", "1", 0);
  g_display = XOpenDisplay(display.c_str());
  ASSERT_NE(nullptr, g_display);
}

void XvfbEnvironment::TearDown() {
  if (g_display) {
    XCloseDisplay(g_display);
    g_display = nullptr;
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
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
  XChangeProperty(display, window_, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XSync(display, False);
}

uint32_t ReadPixel(Window window, int x, int y) {
  Display* display = XvfbEnvironment::display();
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0xdeadbe;
  const uint32_t pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

}  // namespace test
}  // namespace zelvo
