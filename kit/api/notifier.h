#ifndef API_NOTIFIER_H_
#define API_NOTIFIER_H_

#include <list>

#include "api/media_stream_interface.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// Implements NotifierInterface for T. Observers may register and unregister
// from any thread, also from inside OnChanged.
template <class T>
class Notifier : public T {
 public:
  Notifier() {}

  void RegisterObserver(ObserverInterface* observer) override {
    rtc::CritScope lock(&observers_lock_);
    observers_.push_back(observer);
  }

  void UnregisterObserver(ObserverInterface* observer) override {
    rtc::CritScope lock(&observers_lock_);
    observers_.remove(observer);
  }

  void FireOnChanged() {
    std::list<ObserverInterface*> observers;
    {
      rtc::CritScope lock(&observers_lock_);
      observers = observers_;
    }
    for (ObserverInterface* observer : observers) {
      if (IsRegistered(observer))
        observer->OnChanged();
    }
  }

 private:
  bool IsRegistered(ObserverInterface* observer) {
    rtc::CritScope lock(&observers_lock_);
    for (ObserverInterface* registered : observers_) {
      if (registered == observer)
        return true;
    }
    return false;
  }

  rtc::CriticalSection observers_lock_;
  std::list<ObserverInterface*> observers_;
};

}  // namespace webrtc

#endif  // API_NOTIFIER_H_
