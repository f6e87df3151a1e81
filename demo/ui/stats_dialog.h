#ifndef DEMO_UI_STATS_DIALOG_H_
#define DEMO_UI_STATS_DIALOG_H_

#include <QDialog>
#include <string>

namespace zvdemo {

class LogView;

// The statistics window: a log of the publishing and subscribing
// statistics, one line per stream and pass. Lives on the UI thread.
class StatsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit StatsDialog(QWidget* parent);

  void AppendLine(const std::string& utf8_line);
  LogView* log() const { return log_; }

 private:
  LogView* log_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_STATS_DIALOG_H_
