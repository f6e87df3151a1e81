/*
 * Captures a window from its Composite pixmap, optionally skipping frames in which nothing
 * changed. SelectSource redirects the window and, in changes-only mode, attaches a Damage object;
 * Unselect undoes both and also runs before a new selection and on destruction. CaptureFrame
 * checks that the window still exists and is shown, consults the damage, then names and reads the
 * pixmap. X errors are collected by an XErrorTrap, since the window belongs to another client and
 * can vanish between two requests.
 */
#include "modules/desktop_capture/linux/window_capturer_x11.h"

#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

#include "modules/desktop_capture/linux/x_display_opener.h"
#include "modules/desktop_capture/linux/x_error_trap.h"
#include "modules/desktop_capture/linux/x_window_list.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

std::unique_ptr<DesktopCapturer> WindowCapturerX11::Create(
    const DesktopCaptureOptions& options,
    bool report_changes_only) {
  Display* display = XDisplayOpener::Open(options.x_display_name.empty()
                                              ? nullptr
                                              : options.x_display_name.c_str());
  if (!display) {
    RTC_LOG(LS_ERROR) << "WindowCapturerX11 cannot open the X display";
    return nullptr;
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  // Passes in the version wanted and gets back the server's; 0.2 is the first with
  // XCompositeNameWindowPixmap, which CaptureFrame relies on.
  int minor = 2;
  if (!XCompositeQueryExtension(display, &event_base, &error_base) ||
      !XCompositeQueryVersion(display, &major, &minor) ||
      (major == 0 && minor < 2)) {
    RTC_LOG(LS_ERROR) << "WindowCapturerX11: no Composite 0.2 extension";
    XCloseDisplay(display);
    return nullptr;
  }
  int damage_event_base = 0;
  if (report_changes_only &&
      !XDamageQueryExtension(display, &damage_event_base, &error_base)) {
    RTC_LOG(LS_ERROR) << "WindowCapturerX11: no Damage extension";
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<DesktopCapturer>(new WindowCapturerX11(
      display, options, report_changes_only, damage_event_base));
}

WindowCapturerX11::WindowCapturerX11(Display* display,
                                     const DesktopCaptureOptions& options,
                                     bool report_changes_only,
                                     int damage_event_base)
    : display_(display),
      report_changes_only_(report_changes_only),
      damage_event_base_(damage_event_base),
      reader_(
          std::make_unique<XImageReader>(display, options.use_shared_memory)) {}

WindowCapturerX11::~WindowCapturerX11() {
  // Needs the open connection, so it comes before XCloseDisplay.
  Unselect();
  reader_.reset();
  XCloseDisplay(display_);
}

void WindowCapturerX11::Start(Callback* callback) {
  callback_ = callback;
}

void WindowCapturerX11::SetExcludedWindow(SourceId window) {
  excluded_ = static_cast<Window>(window);
}

bool WindowCapturerX11::GetSourceList(SourceList* sources) {
  return GetX11WindowList(display_, excluded_, sources);
}

void WindowCapturerX11::Unselect() {
  if (!selected_)
    return;
  // The window may already be destroyed, which makes these requests fail; the trap absorbs those
  // errors.
  XErrorTrap trap(display_);
  if (damage_)
    XDamageDestroy(display_, damage_);
  XCompositeUnredirectWindow(display_, selected_, CompositeRedirectAutomatic);
  trap.SyncAndTakeError();
  damage_ = 0;
  selected_ = 0;
}

// The old selection is dropped first, so a failed call leaves nothing selected.
bool WindowCapturerX11::SelectSource(SourceId id) {
  Unselect();
  const Window window = static_cast<Window>(id);
  if (!window || !IsX11WindowViewable(display_, window))
    return false;
  XErrorTrap trap(display_);
  XCompositeRedirectWindow(display_, window, CompositeRedirectAutomatic);
  // NonEmpty sends one event when the damage goes from empty to non-empty, then stays silent until
  // TakeDamage subtracts it.
  if (report_changes_only_)
    damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
  // Both requests are asynchronous; their errors show only after the sync.
  if (trap.SyncAndTakeError() != 0) {
    damage_ = 0;
    return false;
  }
  selected_ = window;
  // Makes the first frame go out even if the window has not changed.
  delivered_since_select_ = false;
  return true;
}

bool WindowCapturerX11::FocusOnSelectedSource() {
  if (!selected_ || !IsX11WindowViewable(display_, selected_))
    return false;
  XErrorTrap trap(display_);
  XRaiseWindow(display_, selected_);
  return trap.SyncAndTakeError() == 0;
}

// Empties the connection's whole event queue, discarding other events, so several notifications
// count as one change.
bool WindowCapturerX11::TakeDamage() {
  bool damaged = false;
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == damage_event_base_ + XDamageNotify)
      damaged = true;
  }
  if (damaged) {
    // Marks everything repaired, so the next change reports again.
    XDamageSubtract(display_, damage_, None, None);
  }
  return damaged;
}

void WindowCapturerX11::CaptureFrame() {
  if (!callback_)
    return;
  if (!selected_) {
    RTC_LOG(LS_ERROR) << "Source hasn't been selected";
    callback_->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
    return;
  }
  const int64_t start_ms = rtc::TimeMillis();
  // One trap serves the whole capture; each SyncAndTakeError clears the error, so the next check
  // sees only later requests.
  XErrorTrap trap(display_);
  XWindowAttributes attributes;
  const Status found = XGetWindowAttributes(display_, selected_, &attributes);
  if (trap.SyncAndTakeError() != 0 || !found) {
    RTC_LOG(LS_WARNING) << "The target source has been closed.";
    callback_->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
    return;
  }
  if (attributes.map_state != IsViewable) {
    // Unmapped (minimised): its pixmap is gone until it is shown again.
    callback_->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    return;
  }
  const bool resized =
      attributes.width != last_width_ || attributes.height != last_height_;
  // TakeDamage runs before the pixels are read, so a change made during the read is reported for
  // the next frame. It also stands ahead of the other two tests, so the queue is drained even when
  // a resize or first frame forces delivery.
  if (report_changes_only_ && damage_ && !TakeDamage() &&
      delivered_since_select_ && !resized) {
    callback_->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    return;
  }
  // Named afresh for each frame, because the server allocates a new pixmap when the window is
  // resized or mapped again.
  const Pixmap pixmap = XCompositeNameWindowPixmap(display_, selected_);
  std::unique_ptr<DesktopFrame> frame;
  // Xlib returns an id even if the request fails, so the sync decides whether the pixmap is
  // usable.
  if (trap.SyncAndTakeError() == 0) {
    frame = reader_->Read(pixmap, attributes.visual, attributes.depth, 0, 0,
                          attributes.width, attributes.height);
  }
  XFreePixmap(display_, pixmap);
  // Clears the error that freeing an invalid pixmap id raises.
  trap.SyncAndTakeError();
  if (!frame) {
    callback_->OnCaptureResult(Result::ERROR_TEMPORARY, nullptr);
    return;
  }
  int left = 0;
  int top = 0;
  Window child = 0;
  // Translates the window's own corner, as its x and y attributes are relative to its parent,
  // which may be a window manager's frame.
  XTranslateCoordinates(display_, selected_, DefaultRootWindow(display_), 0, 0,
                        &left, &top, &child);
  trap.SyncAndTakeError();
  frame->set_top_left(left, top);
  frame->set_capture_time_ms(rtc::TimeMillis() - start_ms);
  frame->set_capturer_id(report_changes_only_ ? kDamageWindowCapturerId
                                              : kWindowCapturerId);
  // Recorded only for delivered frames, so a resize whose read failed still counts as one next
  // time.
  last_width_ = attributes.width;
  last_height_ = attributes.height;
  delivered_since_select_ = true;
  callback_->OnCaptureResult(Result::SUCCESS, std::move(frame));
}

}  // namespace webrtc
