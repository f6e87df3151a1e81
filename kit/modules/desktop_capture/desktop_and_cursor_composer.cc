/*
 * Sits between a capturer and its consumer: Start registers this object as the wrapped capturer's
 * callback, so a CaptureFrame call comes back through OnCaptureResult, where the cursor is blended
 * in before the frame goes on. Source selection is forwarded untouched. The cursor is read over an
 * X connection of its own, separate from the capturer's.
 */
#include "modules/desktop_capture/desktop_and_cursor_composer.h"

#include <X11/extensions/Xfixes.h>

#include <algorithm>

#include "modules/desktop_capture/linux/x_display_opener.h"
#include "modules/desktop_capture/linux/x_error_trap.h"

namespace webrtc {

DesktopAndCursorComposer::DesktopAndCursorComposer(
    std::unique_ptr<DesktopCapturer> capturer,
    const DesktopCaptureOptions& options)
    : capturer_(std::move(capturer)) {
  display_ = XDisplayOpener::Open(options.x_display_name.empty()
                                      ? nullptr
                                      : options.x_display_name.c_str());
  int event_base = 0;
  int error_base = 0;
  // True only with an open display, so OnCaptureResult needs to test this flag alone before using
  // display_.
  has_xfixes_ =
      display_ && XFixesQueryExtension(display_, &event_base, &error_base);
}

DesktopAndCursorComposer::~DesktopAndCursorComposer() {
  capturer_.reset();
  if (display_)
    XCloseDisplay(display_);
}

void DesktopAndCursorComposer::Start(DesktopCapturer::Callback* callback) {
  callback_ = callback;
  capturer_->Start(this);
}

void DesktopAndCursorComposer::CaptureFrame() {
  capturer_->CaptureFrame();
}

void DesktopAndCursorComposer::SetExcludedWindow(SourceId window) {
  capturer_->SetExcludedWindow(window);
}

bool DesktopAndCursorComposer::GetSourceList(SourceList* sources) {
  return capturer_->GetSourceList(sources);
}

bool DesktopAndCursorComposer::SelectSource(SourceId id) {
  return capturer_->SelectSource(id);
}

bool DesktopAndCursorComposer::FocusOnSelectedSource() {
  return capturer_->FocusOnSelectedSource();
}

void DesktopAndCursorComposer::OnCaptureResult(
    Result result,
    std::unique_ptr<DesktopFrame> frame) {
  // Failed results carry a null frame and are forwarded as they came.
  if (result == Result::SUCCESS && frame && has_xfixes_) {
    XErrorTrap trap(display_);
    XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
    if (cursor) {
      DrawCursor(cursor->pixels, cursor->width, cursor->height, cursor->xhot,
                 cursor->yhot, cursor->x, cursor->y, frame.get());
      XFree(cursor);
    }
  }
  if (callback_)
    callback_->OnCaptureResult(result, std::move(frame));
}

// Subtracting the frame's root position makes the origin frame-relative, and it may be negative.
// With x 100, hot_x 4 and left 110, origin_x is -14: a cursor 24 wide skips columns 0 to 13 and
// draws 14 to 23 at frame columns 0 to 9. A cursor wholly outside gives empty ranges, so nothing
// is written.
void DesktopAndCursorComposer::DrawCursor(const unsigned long* pixels,
                                          int width,
                                          int height,
                                          int hot_x,
                                          int hot_y,
                                          int x,
                                          int y,
                                          DesktopFrame* frame) {
  // The cursor's top left in frame coordinates.
  const int origin_x = x - hot_x - frame->left();
  const int origin_y = y - hot_y - frame->top();
  const int first_row = std::max(0, -origin_y);
  const int last_row = std::min(height, frame->height() - origin_y);
  const int first_column = std::max(0, -origin_x);
  const int last_column = std::min(width, frame->width() - origin_x);
  for (int row = first_row; row < last_row; ++row) {
    uint8_t* target = frame->row(origin_y + row) +
                      (origin_x + first_column) * DesktopFrame::kBytesPerPixel;
    for (int column = first_column; column < last_column; ++column) {
      // XFixes gives premultiplied ARGB in the low 32 bits of a long.
      const uint32_t argb = static_cast<uint32_t>(pixels[row * width + column]);
      const int alpha = argb >> 24;
      const int keep = 255 - alpha;
      // The colour is already multiplied by alpha, so only the frame's share is scaled: alpha 128,
      // colour 64 over 200 gives 64 + 200 * 127 / 255 = 163.
      target[0] = (argb & 0xff) + target[0] * keep / 255;
      target[1] = ((argb >> 8) & 0xff) + target[1] * keep / 255;
      target[2] = ((argb >> 16) & 0xff) + target[2] * keep / 255;
      target += DesktopFrame::kBytesPerPixel;
    }
  }
}

}  // namespace webrtc
