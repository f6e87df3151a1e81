#ifndef MODULES_VIDEO_CAPTURE_JPEG_DECODER_H_
#define MODULES_VIDEO_CAPTURE_JPEG_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_rotation.h"

namespace webrtc {

// Decodes JPEG pictures (camera MJPEG frames, still pictures) to I420 with
// TurboJPEG. Pictures of 4:4:4, 4:2:2 and 4:2:0 chroma are read; grey and
// other subsamplings are refused. One decoder per thread.
class JpegDecoder {
 public:
  enum class Outcome {
    kOk,
    kBadHeader,               // not a JPEG picture, or a cut one
    kBadData,                 // the header is read but the data is not
    kUnsupportedSubsampling,  // see subsampling
    kConversionFailed,        // the planar picture did not convert to I420
  };
  // TurboJPEG's subsampling numbers.
  enum Subsampling { k444 = 0, k422 = 1, k420 = 2, kGrey = 3 };

  struct Header {
    int width = 0;
    int height = 0;
    int subsampling = -1;
    int colorspace = -1;
  };

  JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  ~JpegDecoder();

  Outcome ReadHeader(const uint8_t* data, size_t size, Header* header);
  // The picture turned clockwise by `rotation` (so 90 and 270 swap its
  // sides); `*header` is filled once the header is read, and
  // `*library_result` holds the failing library call's result.
  Outcome Decode(const uint8_t* data,
                 size_t size,
                 VideoRotation rotation,
                 rtc::scoped_refptr<I420Buffer>* picture,
                 Header* header,
                 int* library_result);
  // TurboJPEG's text for the last failure.
  const char* LastError() const;

 private:
  void* handle_ = nullptr;  // tjhandle
  std::vector<uint8_t> planar_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_JPEG_DECODER_H_
