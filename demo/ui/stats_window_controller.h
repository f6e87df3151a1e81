#ifndef DEMO_UI_STATS_WINDOW_CONTROLLER_H_
#define DEMO_UI_STATS_WINDOW_CONTROLLER_H_

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "demo/core/demo_window_host.h"
#include "demo/ui/stats_dialog.h"

class QWidget;

namespace zvdemo {

// Shows the statistics window beside the main window while its check box
// is ticked and writes the client's statistics into it once a second. The
// statistics getters run on the UI thread, which makes every other client
// call, so nothing waits for another thread when the window closes. Lives
// on the UI thread.
class StatsWindowController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollIntervalMs = 1000;

  StatsWindowController(DemoWindowHost* host, QWidget* main_window);
  ~StatsWindowController() override;

  // The check box was ticked or cleared. Without a client nothing happens.
  void OnStatsCheck(bool checked);
  // Leave and shut-down: stops the polling and closes the window.
  void Close();

  StatsDialog* window() const { return window_; }
  bool polling() const { return timer_.isActive(); }

 signals:
  // The user closed the window itself; the check box should follow.
  void ClosedByUser();

 private:
  void Poll();
  void OnWindowFinished();

  DemoWindowHost* const host_;
  QWidget* const main_window_;
  QTimer timer_;
  QPointer<StatsDialog> window_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_STATS_WINDOW_CONTROLLER_H_
