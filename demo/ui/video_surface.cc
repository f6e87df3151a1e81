/*
 * Gives a widget its own native window and turns off Qt's background filling, which would
 * otherwise cover the pictures drawn there.
 */
#include "demo/ui/video_surface.h"

namespace zvdemo {

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NativeWindow);
  // Without this, the parent widgets would become native windows too.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

zelvo::ZVWindowHandle VideoSurface::NativeHandle() {
  return static_cast<zelvo::ZVWindowHandle>(winId());
}

}  // namespace zvdemo
