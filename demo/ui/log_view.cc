/*
 * Appends lines, cut to length, to a plain-text widget and empties it when full: with kMaxLines at
 * 1000, the 1001st line starts a fresh log.
 */
#include "demo/ui/log_view.h"

#include <QScrollBar>

namespace zvdemo {
namespace {

QString CutToLength(const QString& line) {
  if (line.size() <= LogView::kMaxLineLength)
    return line;
  int length = LogView::kMaxLineLength;
  // Never keep half of a surrogate pair.
  if (line.at(length - 1).isHighSurrogate())
    --length;
  return line.left(length);
}

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void LogView::AppendLine(const QString& line) {
  if (LineCount() >= kMaxLines)
    clear();
  appendPlainText(CutToLength(line));
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int LogView::LineCount() const {
  // Qt keeps one block even in an empty document, so blockCount alone would give 1.
  return document()->isEmpty() ? 0 : document()->blockCount();
}

}  // namespace zvdemo
