/*
 * Captures one monitor by reading its rectangle out of the root window. GetScreens is the shared
 * source of truth: listing, selecting and capturing each query it anew, and a source id is just an
 * index into its result. CaptureFrame reports its outcome through the callback before it returns,
 * and does nothing until Start has set one. Screen 0 is captured if SelectSource was not called.
 */
#include "modules/desktop_capture/linux/screen_capturer_x11.h"

#include <X11/extensions/Xrandr.h>

#include "modules/desktop_capture/linux/x_display_opener.h"
#include "modules/desktop_capture/linux/x_error_trap.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

std::unique_ptr<DesktopCapturer> ScreenCapturerX11::Create(
    const DesktopCaptureOptions& options) {
  Display* display = XDisplayOpener::Open(options.x_display_name.empty()
                                              ? nullptr
                                              : options.x_display_name.c_str());
  if (!display) {
    RTC_LOG(LS_ERROR) << "ScreenCapturerX11 cannot open the X display";
    return nullptr;
  }
  // The new object takes over the connection and closes it in its destructor.
  return std::unique_ptr<DesktopCapturer>(
      new ScreenCapturerX11(display, options));
}

ScreenCapturerX11::ScreenCapturerX11(Display* display,
                                     const DesktopCaptureOptions& options)
    : display_(display),
      reader_(
          std::make_unique<XImageReader>(display, options.use_shared_memory)) {}

ScreenCapturerX11::~ScreenCapturerX11() {
  // The reader was built on this connection, so it has to go while the connection is still open.
  reader_.reset();
  XCloseDisplay(display_);
}

void ScreenCapturerX11::Start(Callback* callback) {
  callback_ = callback;
}

std::vector<ScreenCapturerX11::Screen> ScreenCapturerX11::GetScreens() {
  std::vector<Screen> screens;
  const Window root = DefaultRootWindow(display_);
  int event_base = 0;
  int error_base = 0;
  if (XRRQueryExtension(display_, &event_base, &error_base)) {
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root, True, &count);
    for (int i = 0; monitors && i < count; ++i) {
      char* name = monitors[i].name != None
                       ? XGetAtomName(display_, monitors[i].name)
                       : nullptr;
      screens.push_back({monitors[i].x, monitors[i].y, monitors[i].width,
                         monitors[i].height, name ? name : ""});
      if (name)
        XFree(name);
    }
    if (monitors)
      XRRFreeMonitors(monitors);
  }
  // Reached without RandR or with no monitors reported; the list therefore has at least one entry,
  // and index 0 is valid.
  if (screens.empty()) {
    const int screen = DefaultScreen(display_);
    screens.push_back({0, 0, DisplayWidth(display_, screen),
                       DisplayHeight(display_, screen), ""});
  }
  return screens;
}

bool ScreenCapturerX11::GetSourceList(SourceList* sources) {
  sources->clear();
  const std::vector<Screen> screens = GetScreens();
  for (size_t i = 0; i < screens.size(); ++i)
    sources->push_back({static_cast<SourceId>(i), screens[i].title});
  return true;
}

bool ScreenCapturerX11::SelectSource(SourceId id) {
  if (id < 0 || static_cast<size_t>(id) >= GetScreens().size())
    return false;
  selected_ = id;
  return true;
}

void ScreenCapturerX11::CaptureFrame() {
  if (!callback_)
    return;
  const int64_t start_ms = rtc::TimeMillis();
  const std::vector<Screen> screens = GetScreens();
  // The layout is read again for each frame, so a monitor that moves is followed. One unplugged
  // since selection can leave the index past the end, which ends the capture as permanent.
  if (static_cast<size_t>(selected_) >= screens.size()) {
    callback_->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
    return;
  }
  const Screen& screen = screens[selected_];
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, root, &attributes)) {
    callback_->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    return;
  }
  std::unique_ptr<DesktopFrame> frame =
      reader_->Read(root, attributes.visual, attributes.depth, screen.x,
                    screen.y, screen.width, screen.height);
  if (!frame) {
    callback_->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    return;
  }
  // Lets root coordinates be mapped into the frame: for a monitor at x 1920, a cursor at root x
  // 2000 falls on column 80.
  frame->set_top_left(screen.x, screen.y);
  // This is how long the capture took, not a point in time.
  frame->set_capture_time_ms(rtc::TimeMillis() - start_ms);
  frame->set_capturer_id(kScreenCapturerId);
  callback_->OnCaptureResult(Result::SUCCESS, std::move(frame));
}

}  // namespace webrtc
