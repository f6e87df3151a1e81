#ifndef API_VIDEO_VIDEO_FRAME_BUFFER_H_
#define API_VIDEO_VIDEO_FRAME_BUFFER_H_

#include <cstdint>

#include "api/scoped_refptr.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

class I420BufferInterface;

// Pixel data of one video frame. Buffers are reference counted and shared
// between sinks, so a buffer is never written once it has been delivered.
class VideoFrameBuffer : public rtc::RefCountInterface {
 public:
  enum class Type {
    kNative,
    kI420,
  };

  virtual Type type() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;

  // The picture as I420: the buffer itself when it already is one, else a
  // converted copy. May return null when a native buffer cannot convert.
  virtual rtc::scoped_refptr<I420BufferInterface> ToI420() = 0;

  // Only valid when type() is kI420.
  I420BufferInterface* GetI420();
  const I420BufferInterface* GetI420() const;

 protected:
  ~VideoFrameBuffer() override {}
};

// Planar YUV with 8-bit samples.
class PlanarYuv8Buffer : public VideoFrameBuffer {
 public:
  virtual int ChromaWidth() const = 0;
  virtual int ChromaHeight() const = 0;

  virtual int StrideY() const = 0;
  virtual int StrideU() const = 0;
  virtual int StrideV() const = 0;

  virtual const uint8_t* DataY() const = 0;
  virtual const uint8_t* DataU() const = 0;
  virtual const uint8_t* DataV() const = 0;

 protected:
  ~PlanarYuv8Buffer() override {}
};

// 4:2:0 planar YUV; chroma planes are (width + 1) / 2 by (height + 1) / 2.
class I420BufferInterface : public PlanarYuv8Buffer {
 public:
  Type type() const final;
  int ChromaWidth() const final;
  int ChromaHeight() const final;
  rtc::scoped_refptr<I420BufferInterface> ToI420() final;

 protected:
  ~I420BufferInterface() override {}
};

}  // namespace webrtc

#endif  // API_VIDEO_VIDEO_FRAME_BUFFER_H_
