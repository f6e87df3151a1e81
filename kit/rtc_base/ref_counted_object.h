#ifndef RTC_BASE_REF_COUNTED_OBJECT_H_
#define RTC_BASE_REF_COUNTED_OBJECT_H_

#include <atomic>
#include <utility>

#include "rtc_base/ref_count.h"

namespace rtc {

// Adds a thread-safe reference count to T; deletes itself at the last
// Release.
template <class T>
class RefCountedObject : public T {
 public:
  RefCountedObject() {}

  template <class P0, class... Args>
  explicit RefCountedObject(P0&& p0, Args&&... args)
      : T(std::forward<P0>(p0), std::forward<Args>(args)...) {}

  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;

  virtual void AddRef() const {
    ref_count_.fetch_add(1, std::memory_order_relaxed);
  }

  virtual RefCountReleaseStatus Release() const {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return RefCountReleaseStatus::kDroppedLastRef;
    }
    return RefCountReleaseStatus::kOtherRefsRemained;
  }

  // True when the caller holds the only reference.
  virtual bool HasOneRef() const {
    return ref_count_.load(std::memory_order_acquire) == 1;
  }

 protected:
  virtual ~RefCountedObject() {}

  mutable std::atomic<int> ref_count_{0};
};

}  // namespace rtc

#endif  // RTC_BASE_REF_COUNTED_OBJECT_H_
