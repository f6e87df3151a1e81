/*
 * Wraps a LogView that fills the dialog to its edges; lines arrive as UTF-8 and are converted to
 * QString before they are appended.
 */
#include "demo/ui/stats_dialog.h"

#include <QVBoxLayout>

#include "demo/ui/log_view.h"

namespace zvdemo {

StatsDialog::StatsDialog(QWidget* parent)
    : QDialog(parent), log_(new LogView(this)) {
  setObjectName("StatsDialog");
  setWindowTitle("stats");
  log_->setObjectName("c1069");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(log_);
}

void StatsDialog::AppendLine(const std::string& utf8_line) {
  log_->AppendLine(QString::fromStdString(utf8_line));
}

}  // namespace zvdemo
