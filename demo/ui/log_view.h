#ifndef DEMO_UI_LOG_VIEW_H_
#define DEMO_UI_LOG_VIEW_H_

#include <QPlainTextEdit>
#include <QString>

namespace zvdemo {

// A plain-text log of the demo's windows, written line by line: a line
// longer than kMaxLineLength is cut there, and a log that shows kMaxLines
// lines is emptied before the next one goes in. The newest line is kept in
// view. Plain text only, so nothing a line holds is read as markup.
class LogView : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 1000;
  static constexpr int kMaxLineLength = 1023;

  explicit LogView(QWidget* parent = nullptr);

  void AppendLine(const QString& line);
  // Lines shown, 0 when empty.
  int LineCount() const;
};

}  // namespace zvdemo

#endif  // DEMO_UI_LOG_VIEW_H_
