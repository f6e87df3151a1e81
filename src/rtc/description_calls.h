#ifndef SRC_RTC_DESCRIPTION_CALLS_H_
#define SRC_RTC_DESCRIPTION_CALLS_H_

#include <memory>
#include <mutex>
#include <string>

#include "api/jsep.h"
#include "api/scoped_refptr.h"
#include "rtc_base/event.h"

namespace zelvo {

// The outcome of one CreateOffer or CreateAnswer: the kit holds the object by
// reference count, so a late answer lands in it (and is dropped with it)
// however long after the waiting caller gave up.
class CreateDescriptionCall : public webrtc::CreateSessionDescriptionObserver {
 public:
  static rtc::scoped_refptr<CreateDescriptionCall> Create();

  // webrtc::CreateSessionDescriptionObserver, on the kit's signalling thread.
  void OnSuccess(webrtc::SessionDescriptionInterface* desc) override;
  void OnFailure(const std::string& error) override;

  // Waits up to `wait_ms` for the outcome; the description when the kit made
  // one in time, else null with `error` telling why.
  std::unique_ptr<webrtc::SessionDescriptionInterface> Wait(int wait_ms,
                                                            std::string* error);

 protected:
  CreateDescriptionCall();
  ~CreateDescriptionCall() override;

 private:
  rtc::Event done_;
  std::mutex mutex_;
  std::unique_ptr<webrtc::SessionDescriptionInterface> description_;
  std::string error_;
};

// The outcome of one SetLocalDescription or SetRemoteDescription.
class SetDescriptionCall : public webrtc::SetSessionDescriptionObserver {
 public:
  static rtc::scoped_refptr<SetDescriptionCall> Create();

  void OnSuccess() override;
  void OnFailure(const std::string& error) override;

  // True only when the kit confirmed the description within `wait_ms`.
  bool Wait(int wait_ms, std::string* error);

 protected:
  SetDescriptionCall();
  ~SetDescriptionCall() override;

 private:
  rtc::Event done_;
  std::mutex mutex_;
  bool succeeded_ = false;
  std::string error_;
};

}  // namespace zelvo

#endif  // SRC_RTC_DESCRIPTION_CALLS_H_
