/*
 * Ties a timer to the life of the statistics window: OnStatsCheck opens the window and starts
 * polling, and both ways of closing stop the timer and clear window_ before the window goes.
 */
#include "demo/ui/stats_window_controller.h"

#include <QWidget>
#include <string>

#include "demo/core/stats_lines.h"
#include "demo/ui/stats_dialog.h"

namespace zvdemo {
namespace {

constexpr int kWindowWidth = 700;
constexpr int kWindowHeight = 400;

}  // namespace

StatsWindowController::StatsWindowController(DemoWindowHost* host,
                                             QWidget* main_window)
    : host_(host), main_window_(main_window) {
  timer_.setInterval(kPollIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &StatsWindowController::Poll);
}

StatsWindowController::~StatsWindowController() {
  Close();
}

void StatsWindowController::OnStatsCheck(bool checked) {
  if (!host_->client())
    return;
  timer_.stop();
  if (!checked) {
    Close();
    return;
  }
  if (!window_) {
    window_ = new StatsDialog(main_window_);
    connect(window_, &QDialog::finished, this,
            &StatsWindowController::OnWindowFinished);
    // Beside the main window: left edge at its right edge, same top.
    const QRect main = main_window_ ? main_window_->frameGeometry() : QRect();
    // A main window frame at x 100, 900 wide, puts this one at x 1000. Without a main window the
    // empty rectangle gives 0, 0.
    window_->setGeometry(main.x() + main.width(), main.y(), kWindowWidth,
                         kWindowHeight);
    window_->show();
  }
  // Fills the window at once; the timer's first tick comes only after a full interval.
  Poll();
  timer_.start();
}

void StatsWindowController::Close() {
  timer_.stop();
  if (!window_)
    return;
  StatsDialog* window = window_;
  window_ = nullptr;
  // Cut off first, so that closing from code cannot reach OnWindowFinished and emit ClosedByUser.
  window->disconnect(this);
  delete window;
}

void StatsWindowController::Poll() {
  if (!window_)
    return;
  for (const std::string& line : CollectStatsLines(host_->client()))
    window_->AppendLine(line);
}

void StatsWindowController::OnWindowFinished() {
  timer_.stop();
  StatsDialog* window = window_;
  window_ = nullptr;
  if (window) {
    window->disconnect(this);
    // It is still inside its own close handling.
    window->deleteLater();
  }
  emit ClosedByUser();
}

}  // namespace zvdemo
