#ifndef API_ARRAY_VIEW_H_
#define API_ARRAY_VIEW_H_

#include <cstddef>
#include <type_traits>

#include "rtc_base/checks.h"

namespace rtc {

// A non-owning view of a contiguous run of T: a pointer and a size.
template <typename T>
class ArrayView {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  ArrayView() = default;
  ArrayView(T* data, size_t size)
      : data_(size == 0 ? nullptr : data), size_(size) {}
  template <size_t N>
  ArrayView(T (&array)[N]) : ArrayView(array, N) {}  // NOLINT
  template <typename U,
            typename = typename std::enable_if<
                std::is_convertible<decltype(std::declval<U&>().data()),
                                    T*>::value>::type>
  ArrayView(U& container)  // NOLINT
      : ArrayView(container.data(), container.size()) {}
  template <typename U,
            typename = typename std::enable_if<
                std::is_convertible<decltype(std::declval<const U&>().data()),
                                    T*>::value>::type>
  ArrayView(const U& container)  // NOLINT
      : ArrayView(container.data(), container.size()) {}

  T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t idx) const {
    RTC_DCHECK_LT(idx, size_);
    return data_[idx];
  }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  ArrayView<T> subview(size_t offset, size_t size) const {
    if (offset >= size_)
      return ArrayView<T>();
    return ArrayView<T>(data_ + offset,
                        size < size_ - offset ? size : size_ - offset);
  }
  ArrayView<T> subview(size_t offset) const { return subview(offset, size_); }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

template <typename T>
ArrayView<T> MakeArrayView(T* data, size_t size) {
  return ArrayView<T>(data, size);
}

}  // namespace rtc

#endif  // API_ARRAY_VIEW_H_
