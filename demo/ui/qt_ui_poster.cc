#include "demo/ui/qt_ui_poster.h"

#include <QMetaObject>
#include <QTimer>

namespace zvdemo {

QtUiPoster::QtUiPoster() = default;
QtUiPoster::~QtUiPoster() = default;

void QtUiPoster::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(
      &context_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtUiPoster::PostDelayed(int delay_ms, std::function<void()> task) {
  QTimer::singleShot(delay_ms, &context_, [task = std::move(task)] { task(); });
}

}  // namespace zvdemo
