#include "demo/ui/qt_ui_poster.h"

#include <QMetaObject>
#include <QTimer>

namespace zvdemo {

QtUiPoster::QtUiPoster() = default;
QtUiPoster::~QtUiPoster() = default;

void QtUiPoster::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // By name, so that the call's event is made and freed inside Qt.
  QMetaObject::invokeMethod(this, "RunQueued", Qt::QueuedConnection);
}

void QtUiPoster::RunQueued() {
  // One task per wake-up, in posting order; what a task posts runs later.
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tasks_.empty())
      return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
}

void QtUiPoster::PostDelayed(int delay_ms, std::function<void()> task) {
  QTimer::singleShot(delay_ms, this, [task = std::move(task)] { task(); });
}

}  // namespace zvdemo
