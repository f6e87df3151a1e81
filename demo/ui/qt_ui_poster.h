#ifndef DEMO_UI_QT_UI_POSTER_H_
#define DEMO_UI_QT_UI_POSTER_H_

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

#include "demo/core/ui_poster.h"

namespace zvdemo {

// Posts to the Qt event loop of the thread that made it (the UI thread).
// Tasks wait in a queue of its own, under its own lock; a queued call that
// Qt makes and frees itself only wakes the UI thread to run one. Tasks
// still queued when it is destroyed are dropped.
class QtUiPoster : public QObject, public UiPoster {
  Q_OBJECT

 public:
  QtUiPoster();
  ~QtUiPoster() override;

  void Post(std::function<void()> task) override;
  void PostDelayed(int delay_ms, std::function<void()> task) override;

 private:
  Q_INVOKABLE void RunQueued();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
};

}  // namespace zvdemo

#endif  // DEMO_UI_QT_UI_POSTER_H_
