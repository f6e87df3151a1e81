/*
 * Lets copies share one reference-counted block until a mutating call gives the caller a private
 * one. Calls that keep the old bytes go through UnshareAndEnsureCapacity, while SetDataBytes and
 * Clear let go of a shared block without copying it. A null buffer_ stands for no storage, and
 * callers of UnshareAndEnsureCapacity test for it first.
 */
#include "rtc_base/copy_on_write_buffer.h"

#include <algorithm>
#include <utility>

namespace rtc {

CopyOnWriteBuffer::CopyOnWriteBuffer(size_t size)
    : buffer_(size > 0 ? new SharedBuffer(size) : nullptr) {}

CopyOnWriteBuffer::CopyOnWriteBuffer(size_t size, size_t capacity)
    : buffer_(size > 0 || capacity > 0 ? new SharedBuffer(size, capacity)
                                       : nullptr) {}

CopyOnWriteBuffer::CopyOnWriteBuffer(CopyOnWriteBuffer&& other) noexcept
    : buffer_(std::move(other.buffer_)) {}

CopyOnWriteBuffer& CopyOnWriteBuffer::operator=(
    CopyOnWriteBuffer&& other) noexcept {
  buffer_ = std::move(other.buffer_);
  return *this;
}

CopyOnWriteBuffer::~CopyOnWriteBuffer() = default;

uint8_t* CopyOnWriteBuffer::data() {
  if (!buffer_)
    return nullptr;
  UnshareAndEnsureCapacity(capacity());
  return buffer_->data();
}

bool CopyOnWriteBuffer::operator==(const CopyOnWriteBuffer& other) const {
  // Buffers on the same block, or both empty, skip memcmp, which also keeps null pointers away
  // from it.
  return size() == other.size() &&
         (buffer_.get() == other.buffer_.get() || size() == 0 ||
          std::memcmp(data(), other.data(), size()) == 0);
}

void CopyOnWriteBuffer::SetDataBytes(const uint8_t* data, size_t size) {
  // The old contents are about to be replaced, so a shared block is left to its other owners
  // instead of being copied.
  if (!buffer_ || !buffer_->HasOneRef()) {
    buffer_ = size > 0 ? new SharedBuffer(data, size) : nullptr;
    return;
  }
  buffer_->SetData(data, size);
}

void CopyOnWriteBuffer::AppendDataBytes(const uint8_t* data, size_t size) {
  if (!buffer_) {
    buffer_ = new SharedBuffer(data, size);
    return;
  }
  // With capacity 8 and size 6, adding 4 bytes asks for max(8, 10) = 10; adding 1 byte asks for 8,
  // which a sole owner already has.
  UnshareAndEnsureCapacity(std::max(capacity(), buffer_->size() + size));
  buffer_->AppendData(data, size);
}

void CopyOnWriteBuffer::SetSize(size_t size) {
  if (!buffer_) {
    if (size > 0)
      buffer_ = new SharedBuffer(size);
    return;
  }
  UnshareAndEnsureCapacity(std::max(capacity(), size));
  buffer_->SetSize(size);
}

void CopyOnWriteBuffer::EnsureCapacity(size_t capacity) {
  if (!buffer_) {
    if (capacity > 0)
      buffer_ = new SharedBuffer(0, capacity);
    return;
  }
  UnshareAndEnsureCapacity(std::max(capacity, this->capacity()));
}

void CopyOnWriteBuffer::Clear() {
  if (!buffer_)
    return;
  // A sole owner keeps its block; otherwise a new empty block of equal capacity leaves the bytes
  // of the other copies intact.
  if (buffer_->HasOneRef())
    buffer_->Clear();
  else
    buffer_ = new SharedBuffer(0, capacity());
}

void CopyOnWriteBuffer::UnshareAndEnsureCapacity(size_t capacity) {
  if (buffer_->HasOneRef() && capacity <= buffer_->capacity())
    return;
  // The copy is filled before buffer_ is reassigned, because that assignment gives up this
  // object's reference to the source bytes.
  scoped_refptr<SharedBuffer> copy(new SharedBuffer(buffer_->size(), capacity));
  if (buffer_->size())
    std::memcpy(copy->data(), buffer_->data(), buffer_->size());
  buffer_ = copy;
}

}  // namespace rtc
