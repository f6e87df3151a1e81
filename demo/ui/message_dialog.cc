/*
 * Sends typed text through the host and logs both sides of the chat. The button and the Enter key
 * both end in OnSendButton, which logs the user's own line itself; other members' lines come in
 * through AppendMessage. Both meet in AppendLine, which stamps a line with the local time at which
 * it is logged.
 */
#include "demo/ui/message_dialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <ctime>

#include "demo/core/chat_line.h"
#include "demo/ui/log_view.h"

namespace zvdemo {
namespace {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

MessageDialog::MessageDialog(DemoWindowHost* host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      edit_(new QLineEdit(this)),
      send_(new QPushButton(QString::fromUtf8("发送"), this)),
      log_(new LogView(this)) {
  setObjectName("MessageDialog");
  setWindowTitle(QString::fromUtf8("聊天框"));
  setWindowModality(Qt::ApplicationModal);
  edit_->setObjectName("c1035");
  send_->setObjectName("c1005");
  // Enter in the edit already sends through returnPressed; an auto-default button would be clicked
  // by the same key press and send the text twice.
  send_->setAutoDefault(false);
  log_->setObjectName("c1051");
  log_->setReadOnly(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(log_, 0, 0, 1, 2);
  layout->addWidget(edit_, 1, 0);
  layout->addWidget(send_, 1, 1);
  resize(760, 480);
  connect(send_, &QPushButton::clicked, this, &MessageDialog::OnSendButton);
  connect(edit_, &QLineEdit::returnPressed, this, &MessageDialog::OnSendButton);
}

void MessageDialog::Open() {
  // Read at each opening, so a user id changed since the last one is picked up.
  name_ = host_->user_id();
  log_->clear();
  show();
  raise();
  activateWindow();
}

void MessageDialog::AppendMessage(const std::string& sender,
                                  const std::string& text) {
  if (isVisible())
    AppendLine(sender, text);
}

void MessageDialog::OnSendButton() {
  const std::string text = edit_->text().toStdString();
  host_->SendChat(text);
  AppendLine(name_, text);
}

void MessageDialog::AppendLine(const std::string& sender,
                               const std::string& text) {
  log_->AppendLine(
      QString::fromStdString(FormatChatLine(LocalTimeNow(), sender, text)));
}

}  // namespace zvdemo
