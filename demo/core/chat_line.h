#ifndef DEMO_CORE_CHAT_LINE_H_
#define DEMO_CORE_CHAT_LINE_H_

#include <ctime>
#include <string>

namespace zvdemo {

// One line of the chat log, UTF-8: the local time (day, hour and minute
// padded with blanks, hundredths always "00"), the sender in brackets, and
// the text. Sender and text are what another member typed: each shows as
// one line of plain text, its line breaks and other control characters
// turned into blanks, so no message can forge lines of its own.
std::string FormatChatLine(const std::tm& local_time,
                           const std::string& sender,
                           const std::string& text);

}  // namespace zvdemo

#endif  // DEMO_CORE_CHAT_LINE_H_
