#include "src/rtc/description_calls.h"

#include "rtc_base/ref_counted_object.h"

namespace zelvo {

rtc::scoped_refptr<CreateDescriptionCall> CreateDescriptionCall::Create() {
  return new rtc::RefCountedObject<CreateDescriptionCall>();
}

CreateDescriptionCall::CreateDescriptionCall() : done_(true, false) {}

CreateDescriptionCall::~CreateDescriptionCall() = default;

void CreateDescriptionCall::OnSuccess(
    webrtc::SessionDescriptionInterface* desc) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    description_.reset(desc);
    if (!desc)
      error_ = "the kit gave no description";
  }
  done_.Set();
}

void CreateDescriptionCall::OnFailure(const std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
  }
  done_.Set();
}

std::unique_ptr<webrtc::SessionDescriptionInterface>
CreateDescriptionCall::Wait(int wait_ms, std::string* error) {
  if (!done_.Wait(wait_ms)) {
    *error = "no answer from the kit in time";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  *error = error_;
  return std::move(description_);
}

rtc::scoped_refptr<SetDescriptionCall> SetDescriptionCall::Create() {
  return new rtc::RefCountedObject<SetDescriptionCall>();
}

SetDescriptionCall::SetDescriptionCall() : done_(true, false) {}

SetDescriptionCall::~SetDescriptionCall() = default;

void SetDescriptionCall::OnSuccess() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    succeeded_ = true;
  }
  done_.Set();
}

void SetDescriptionCall::OnFailure(const std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    succeeded_ = false;
    error_ = error;
  }
  done_.Set();
}

bool SetDescriptionCall::Wait(int wait_ms, std::string* error) {
  if (!done_.Wait(wait_ms)) {
    *error = "no answer from the kit in time";
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  *error = error_;
  return succeeded_;
}

}  // namespace zelvo
