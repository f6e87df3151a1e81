#ifndef RTC_BASE_MESSAGE_HANDLER_H_
#define RTC_BASE_MESSAGE_HANDLER_H_

#include <cstdint>
#include <utility>

#include "rtc_base/location.h"

namespace rtc {

// Payload of a posted message; the thread deletes it after the handler ran
// (or when the message is dropped).
class MessageData {
 public:
  MessageData() = default;
  virtual ~MessageData() = default;
};

template <class T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(const T& data) : data_(data) {}
  explicit TypedMessageData(T&& data) : data_(std::move(data)) {}
  const T& data() const { return data_; }
  T& data() { return data_; }

 private:
  T data_;
};

class MessageHandler;

struct Message {
  MessageHandler* phandler = nullptr;
  uint32_t message_id = 0;
  MessageData* pdata = nullptr;
  Location posted_from;
};

constexpr uint32_t MQID_ANY = static_cast<uint32_t>(-1);

// Receives posted messages. Destroying a handler removes its pending and
// delayed messages from every thread.
class MessageHandler {
 public:
  virtual ~MessageHandler();
  virtual void OnMessage(Message* msg) = 0;

 protected:
  MessageHandler() = default;
};

}  // namespace rtc

#endif  // RTC_BASE_MESSAGE_HANDLER_H_
