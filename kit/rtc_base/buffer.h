/*
 * Keeps a contiguous run of elements in one heap block, tracking how many are in use separately
 * from how many fit. Appending, replacing and resizing all go through one private growth routine,
 * which reallocates only when the request exceeds the current capacity. Growth moves the elements
 * to a new block, so pointers and iterators taken earlier stop being valid. Copying is disabled;
 * ownership passes by move.
 */
#ifndef RTC_BASE_BUFFER_H_
#define RTC_BASE_BUFFER_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "api/array_view.h"
#include "rtc_base/checks.h"

namespace rtc {

// A growable, owned array of trivially copyable elements.
template <typename T>
class BufferT {
  static_assert(std::is_trivially_copyable<T>::value, "");

 public:
  using value_type = T;

  BufferT() = default;
  explicit BufferT(size_t size)
      : size_(size), capacity_(size), data_(Allocate(size)) {}
  // A capacity below size is raised to size. data_ is allocated from capacity_, so capacity_ must
  // stay declared before data_.
  BufferT(size_t size, size_t capacity)
      : size_(size),
        capacity_(capacity > size ? capacity : size),
        data_(Allocate(capacity_)) {}
  template <typename U>
  BufferT(const U* data, size_t size) : BufferT(size) {
    static_assert(sizeof(U) == sizeof(T), "");
    if (size)
      std::memcpy(data_.get(), data, size * sizeof(T));
  }
  BufferT(const BufferT&) = delete;
  BufferT& operator=(const BufferT&) = delete;
  BufferT(BufferT&& other) noexcept { *this = std::move(other); }
  BufferT& operator=(BufferT&& other) noexcept {
    size_ = other.size_;
    capacity_ = other.capacity_;
    data_ = std::move(other.data_);
    // Zeroing both counts matches the now null pointer, so the moved-from buffer is empty and can
    // be filled again.
    other.size_ = 0;
    other.capacity_ = 0;
    return *this;
  }

  // Capacity is ignored. The zero-size test keeps null pointers of empty buffers away from memcmp.
  bool operator==(const BufferT& other) const {
    return size_ == other.size_ &&
           (size_ == 0 ||
            std::memcmp(data(), other.data(), size_ * sizeof(T)) == 0);
  }
  bool operator!=(const BufferT& other) const { return !(*this == other); }

  template <typename U = T>
  const U* data() const {
    return reinterpret_cast<const U*>(data_.get());
  }
  template <typename U = T>
  U* data() {
    return reinterpret_cast<U*>(data_.get());
  }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t index) {
    RTC_DCHECK_LT(index, size_);
    return data_[index];
  }
  const T& operator[](size_t index) const {
    RTC_DCHECK_LT(index, size_);
    return data_[index];
  }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  template <typename U>
  void SetData(const U* data, size_t size) {
    // Dropping the size first makes the append start at offset zero and spares a reallocation from
    // copying old elements.
    size_ = 0;
    AppendData(data, size);
  }
  void SetData(ArrayView<const T> view) { SetData(view.data(), view.size()); }

  template <typename U>
  void AppendData(const U* data, size_t size) {
    static_assert(sizeof(U) == sizeof(T), "");
    const size_t new_size = size_ + size;
    EnsureCapacityWithHeadroom(new_size, true);
    if (size)
      std::memcpy(data_.get() + size_, data, size * sizeof(T));
    size_ = new_size;
  }
  void AppendData(ArrayView<const T> view) {
    AppendData(view.data(), view.size());
  }
  void AppendData(const T& item) { AppendData(&item, 1); }

  // Shrinking keeps the block; elements exposed by growing are not initialized here.
  void SetSize(size_t size) {
    EnsureCapacityWithHeadroom(size, true);
    size_ = size;
  }
  void EnsureCapacity(size_t capacity) {
    EnsureCapacityWithHeadroom(capacity, false);
  }
  void Clear() { size_ = 0; }

 private:
  static std::unique_ptr<T[]> Allocate(size_t n) {
    return n ? std::unique_ptr<T[]>(new T[n]) : nullptr;
  }
  void EnsureCapacityWithHeadroom(size_t capacity, bool extra_headroom) {
    if (capacity <= capacity_)
      return;
    // With headroom, capacity 100 and a request for 101 gives 150, while a request for 400 gives
    // exactly 400. This keeps repeated small appends from reallocating each time.
    const size_t new_capacity =
        extra_headroom ? std::max(capacity, capacity_ + capacity_ / 2)
                       : capacity;
    std::unique_ptr<T[]> new_data = Allocate(new_capacity);
    // size_ still holds the old count here, because callers update it only after growth.
    if (size_)
      std::memcpy(new_data.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(new_data);
    capacity_ = new_capacity;
  }

  size_t size_ = 0;
  size_t capacity_ = 0;
  std::unique_ptr<T[]> data_;
};

using Buffer = BufferT<uint8_t>;

}  // namespace rtc

#endif  // RTC_BASE_BUFFER_H_
