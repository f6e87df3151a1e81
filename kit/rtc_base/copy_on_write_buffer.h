/*
 * Keeps bytes in a reference-counted block that copying the object merely shares. Const accessors
 * read the block as it is, while the non-const data() and the mutators work on a block that this
 * object alone owns. SetData and AppendData accept one-byte element types and forward to
 * byte-based helpers.
 */
#ifndef RTC_BASE_COPY_ON_WRITE_BUFFER_H_
#define RTC_BASE_COPY_ON_WRITE_BUFFER_H_

#include <cstdint>

#include "api/scoped_refptr.h"
#include "rtc_base/buffer.h"
#include "rtc_base/ref_counted_object.h"

namespace rtc {

// A byte buffer whose copies share storage until one of them is written.
class CopyOnWriteBuffer {
 public:
  CopyOnWriteBuffer() = default;
  explicit CopyOnWriteBuffer(size_t size);
  CopyOnWriteBuffer(size_t size, size_t capacity);
  // Delegating first makes buffer_ non-null whenever size is nonzero; the fresh block has no other
  // owner, so it is written without unsharing.
  template <typename U>
  CopyOnWriteBuffer(const U* data, size_t size) : CopyOnWriteBuffer(size) {
    static_assert(sizeof(U) == 1, "");
    if (size)
      std::memcpy(buffer_->data(), data, size);
  }
  CopyOnWriteBuffer(const CopyOnWriteBuffer&) = default;
  CopyOnWriteBuffer(CopyOnWriteBuffer&&) noexcept;
  CopyOnWriteBuffer& operator=(const CopyOnWriteBuffer&) = default;
  CopyOnWriteBuffer& operator=(CopyOnWriteBuffer&&) noexcept;
  ~CopyOnWriteBuffer();

  const uint8_t* data() const { return buffer_ ? buffer_->data() : nullptr; }
  // On a non-const object a plain data() call picks the unsharing overload; cdata() reads without
  // causing a copy.
  const uint8_t* cdata() const { return data(); }
  uint8_t* data();  // Unshares the storage first.
  size_t size() const { return buffer_ ? buffer_->size() : 0; }
  size_t capacity() const { return buffer_ ? buffer_->capacity() : 0; }
  bool empty() const { return size() == 0; }
  // Being const, this reads through the const data() and never unshares.
  uint8_t operator[](size_t index) const {
    RTC_DCHECK_LT(index, size());
    return data()[index];
  }
  bool operator==(const CopyOnWriteBuffer& other) const;
  bool operator!=(const CopyOnWriteBuffer& other) const {
    return !(*this == other);
  }

  template <typename U>
  void SetData(const U* data, size_t size) {
    static_assert(sizeof(U) == 1, "");
    SetDataBytes(reinterpret_cast<const uint8_t*>(data), size);
  }
  template <typename U>
  void AppendData(const U* data, size_t size) {
    static_assert(sizeof(U) == 1, "");
    AppendDataBytes(reinterpret_cast<const uint8_t*>(data), size);
  }
  void SetSize(size_t size);
  void EnsureCapacity(size_t capacity);
  void Clear();

 private:
  using SharedBuffer = RefCountedObject<Buffer>;
  void SetDataBytes(const uint8_t* data, size_t size);
  void AppendDataBytes(const uint8_t* data, size_t size);
  void UnshareAndEnsureCapacity(size_t capacity);

  // Null reads as size 0 and capacity 0; a block of size 0 can also be held, for example after
  // EnsureCapacity.
  scoped_refptr<SharedBuffer> buffer_;
};

}  // namespace rtc

#endif  // RTC_BASE_COPY_ON_WRITE_BUFFER_H_
