/*
 * Gives I420 buffers their type, chroma size and trivial conversion, and lets a generic buffer be
 * viewed as I420.
 */
#include "api/video/video_frame_buffer.h"

#include "rtc_base/checks.h"

namespace webrtc {

// The static_cast verifies nothing itself; a buffer of another type stops the process at the
// check.
I420BufferInterface* VideoFrameBuffer::GetI420() {
  RTC_CHECK(type() == Type::kI420);
  return static_cast<I420BufferInterface*>(this);
}

const I420BufferInterface* VideoFrameBuffer::GetI420() const {
  RTC_CHECK(type() == Type::kI420);
  return static_cast<const I420BufferInterface*>(this);
}

VideoFrameBuffer::Type I420BufferInterface::type() const {
  return Type::kI420;
}

// Rounds up so that an odd last column keeps its chroma: width 5 gives 3.
int I420BufferInterface::ChromaWidth() const {
  return (width() + 1) / 2;
}

int I420BufferInterface::ChromaHeight() const {
  return (height() + 1) / 2;
}

// Adds a reference to this same buffer; no pixels are copied.
rtc::scoped_refptr<I420BufferInterface> I420BufferInterface::ToI420() {
  return this;
}

}  // namespace webrtc
