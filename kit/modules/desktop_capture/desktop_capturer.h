#ifndef MODULES_DESKTOP_CAPTURE_DESKTOP_CAPTURER_H_
#define MODULES_DESKTOP_CAPTURE_DESKTOP_CAPTURER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/desktop_capture/desktop_capture_options.h"
#include "modules/desktop_capture/desktop_frame.h"

namespace webrtc {

// Captures one screen or one window, a frame per CaptureFrame call, on the
// caller's thread (one thread for the capturer's whole life).
class DesktopCapturer {
 public:
  enum class Result { SUCCESS, ERROR_TEMPORARY, ERROR_PERMANENT };

  class Callback {
   public:
    // Called synchronously inside CaptureFrame; `frame` is null unless
    // `result` is SUCCESS.
    virtual void OnCaptureResult(Result result,
                                 std::unique_ptr<DesktopFrame> frame) = 0;

   protected:
    virtual ~Callback() = default;
  };

  // A screen's index, or an X11 window id.
  using SourceId = intptr_t;
  struct Source {
    SourceId id;
    std::string title;
  };
  using SourceList = std::vector<Source>;

  // Ids of the capturer kinds, set on their frames.
  static constexpr uint32_t kScreenCapturerId = 2;
  static constexpr uint32_t kWindowCapturerId = 3;
  static constexpr uint32_t kDamageWindowCapturerId = 1;

  virtual ~DesktopCapturer();

  virtual void Start(Callback* callback) = 0;
  virtual void CaptureFrame() = 0;
  // A window the capturer leaves out of its source list (the application's
  // own preview, for instance).
  virtual void SetExcludedWindow(SourceId window);
  virtual bool GetSourceList(SourceList* sources) = 0;
  virtual bool SelectSource(SourceId id) = 0;
  // Brings the selected window to the front; false when there is none or it
  // is not shown.
  virtual bool FocusOnSelectedSource();

  // The X11 screen capturer (XShm), or null without an X display.
  static std::unique_ptr<DesktopCapturer> CreateScreenCapturer(
      const DesktopCaptureOptions& options);
  // The window capturer: with the switch "ZVRTC-EnableD3dCapturer" enabled,
  // the XComposite + XDamage capturer that reports only changed frames;
  // otherwise the XComposite capturer. Null without an X display.
  static std::unique_ptr<DesktopCapturer> CreateWindowCapturer(
      const DesktopCaptureOptions& options);
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_DESKTOP_CAPTURER_H_
