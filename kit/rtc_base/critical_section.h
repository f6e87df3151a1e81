/*
 * Wraps a recursive mutex and a guard that holds it from construction to destruction, so one
 * thread may nest acquisitions as long as each is matched by a release.
 */
#ifndef RTC_BASE_CRITICAL_SECTION_H_
#define RTC_BASE_CRITICAL_SECTION_H_

#include <mutex>

namespace rtc {

// A recursive lock.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() const { mutex_.lock(); }
  bool TryEnter() const { return mutex_.try_lock(); }
  void Leave() const { mutex_.unlock(); }

 private:
  // Mutable so that const methods can lock.
  mutable std::recursive_mutex mutex_;
};

class CritScope {
 public:
  explicit CritScope(const CriticalSection* cs) : cs_(cs) { cs_->Enter(); }
  CritScope(const CritScope&) = delete;
  CritScope& operator=(const CritScope&) = delete;
  ~CritScope() { cs_->Leave(); }

 private:
  // Not owned; the lock must outlive the guard.
  const CriticalSection* const cs_;
};

}  // namespace rtc

#endif  // RTC_BASE_CRITICAL_SECTION_H_
