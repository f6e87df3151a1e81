#ifndef DEMO_UI_VIDEO_SURFACE_H_
#define DEMO_UI_VIDEO_SURFACE_H_

#include <QWidget>

#include "zvrtc/zv_types.h"

namespace zvdemo {

// A widget with a native X11 window of its own that the library's renderer
// draws into; Qt paints nothing there. A preview area as a child of the main
// dialog, or a remote track's render window as a top-level window.
class VideoSurface : public QWidget {
  Q_OBJECT

 public:
  explicit VideoSurface(QWidget* parent = nullptr);

  // The X11 window id, made on first use.
  zelvo::ZVWindowHandle NativeHandle();
  QPaintEngine* paintEngine() const override { return nullptr; }
};

}  // namespace zvdemo

#endif  // DEMO_UI_VIDEO_SURFACE_H_
