#ifndef DEMO_UI_QT_UI_POSTER_H_
#define DEMO_UI_QT_UI_POSTER_H_

#include <QObject>

#include "demo/core/ui_poster.h"

namespace zvdemo {

// Posts to the Qt event loop of the thread that made it (the UI thread).
// Tasks still queued when it is destroyed are dropped.
class QtUiPoster : public UiPoster {
 public:
  QtUiPoster();
  ~QtUiPoster() override;

  void Post(std::function<void()> task) override;
  void PostDelayed(int delay_ms, std::function<void()> task) override;

 private:
  // The receiver of the queued calls; lives on the UI thread.
  QObject context_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_QT_UI_POSTER_H_
