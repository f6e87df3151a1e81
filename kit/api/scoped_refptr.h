/*
 * Smart pointer that ties an object's reference count to C++ scope: constructing or copying from a
 * pointer adds a reference, the destructor drops it, and moving passes it on without touching the
 * count. A null pointer is allowed and skips both calls.
 */
#ifndef API_SCOPED_REFPTR_H_
#define API_SCOPED_REFPTR_H_

#include <cstddef>
#include <utility>

namespace rtc {

// Holds one reference to a reference-counted object (AddRef/Release).
template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  scoped_refptr() : ptr_(nullptr) {}
  scoped_refptr(std::nullptr_t) : ptr_(nullptr) {}  // NOLINT
  scoped_refptr(T* p) : ptr_(p) {                   // NOLINT
    if (ptr_)
      ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr<T>& r) : scoped_refptr(r.ptr_) {}
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r)  // NOLINT
      : scoped_refptr(r.get()) {}
  // Takes over the reference r held and leaves r null, so the count does not change.
  scoped_refptr(scoped_refptr<T>&& r) noexcept : ptr_(r.release()) {}
  template <typename U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept  // NOLINT
      : ptr_(r.release()) {}

  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }  // NOLINT
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }

  // Hands the reference to the caller, who must Release it.
  T* release() {
    T* retained = ptr_;
    ptr_ = nullptr;
    return retained;
  }

  scoped_refptr<T>& operator=(T* p) {
    // The new object is referenced before the old one is released. If both are the same object
    // with a count of 1, the other order would destroy it before it is stored again.
    if (p)
      p->AddRef();
    if (ptr_)
      ptr_->Release();
    ptr_ = p;
    return *this;
  }
  scoped_refptr<T>& operator=(const scoped_refptr<T>& r) {
    return *this = r.ptr_;
  }
  template <typename U>
  scoped_refptr<T>& operator=(const scoped_refptr<U>& r) {
    return *this = r.get();
  }
  scoped_refptr<T>& operator=(scoped_refptr<T>&& r) noexcept {
    // The temporary takes the reference from r, and after the swap its destructor releases the old
    // object. Moving a pointer onto itself ends with the same object held.
    scoped_refptr<T>(std::move(r)).swap(*this);
    return *this;
  }
  template <typename U>
  scoped_refptr<T>& operator=(scoped_refptr<U>&& r) noexcept {
    scoped_refptr<T>(std::move(r)).swap(*this);
    return *this;
  }

  void swap(scoped_refptr<T>& r) noexcept { std::swap(ptr_, r.ptr_); }

 private:
  T* ptr_;
};

}  // namespace rtc

#endif  // API_SCOPED_REFPTR_H_
