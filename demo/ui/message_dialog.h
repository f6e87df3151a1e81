#ifndef DEMO_UI_MESSAGE_DIALOG_H_
#define DEMO_UI_MESSAGE_DIALOG_H_

#include <QDialog>
#include <string>

#include "demo/core/demo_window_host.h"

class QLineEdit;
class QPushButton;

namespace zvdemo {

class LogView;

// The chat window: sends the typed text to everybody in the room and lists
// what was sent and received while it is open. Every opening starts with an
// empty log; messages that arrive while it is closed are not kept. Received
// texts are only shown, never acted on. Lives on the UI thread.
class MessageDialog : public QDialog {
  Q_OBJECT

 public:
  MessageDialog(DemoWindowHost* host, QWidget* parent);

  // Shows the window, application-modal, with the local user's name as the
  // sender of what is sent.
  void Open();
  // A message of another member; shown only while the window is open.
  void AppendMessage(const std::string& sender, const std::string& text);

  LogView* log() const { return log_; }

 private:
  void OnSendButton();
  void AppendLine(const std::string& sender, const std::string& text);

  DemoWindowHost* const host_;
  std::string name_;
  QLineEdit* edit_;
  QPushButton* send_;
  LogView* log_;
};

}  // namespace zvdemo

#endif  // DEMO_UI_MESSAGE_DIALOG_H_
