/*
 * Decodes a JPEG picture to an I420 buffer through one TurboJPEG handle that lives as long as the
 * decoder. Decode always reads the header first, then takes one of two paths: unrotated 4:2:0 is
 * written directly into the output planes, and anything else goes through the scratch buffer
 * planar_ and libyuv, which converts and rotates in one step. The handle and planar_ are shared by
 * successive calls, so calls must not overlap.
 */
#include "modules/video_capture/jpeg_decoder.h"

#include <turbojpeg.h>

#include "libyuv/convert.h"
#include "libyuv/video_common.h"

namespace webrtc {

namespace {

// The value 0 marks a subsampling that Decode refuses.
uint32_t FourccOf(int subsampling) {
  switch (subsampling) {
    case JpegDecoder::k444:
      return libyuv::FOURCC_I444;
    case JpegDecoder::k422:
      return libyuv::FOURCC_I422;
    case JpegDecoder::k420:
      return libyuv::FOURCC_I420;
    default:
      return 0;
  }
}

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

// The handle is null if TurboJPEG failed to initialise; ReadHeader then refuses every picture.
JpegDecoder::~JpegDecoder() {
  if (handle_)
    tjDestroy(static_cast<tjhandle>(handle_));
}

const char* JpegDecoder::LastError() const {
  return tjGetErrorStr2(static_cast<tjhandle>(handle_));
}

JpegDecoder::Outcome JpegDecoder::ReadHeader(const uint8_t* data,
                                             size_t size,
                                             Header* header) {
  *header = Header();
  // The upper bound also keeps the cast to unsigned long from truncating, as that type may have
  // only 32 bits.
  if (!handle_ || !data || size == 0 || size > 0x7fffffff)
    return Outcome::kBadHeader;
  int width = 0, height = 0, subsampling = -1, colorspace = -1;
  if (tjDecompressHeader3(static_cast<tjhandle>(handle_), data,
                          static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    return Outcome::kBadHeader;
  }
  header->width = width;
  header->height = height;
  header->subsampling = subsampling;
  header->colorspace = colorspace;
  return Outcome::kOk;
}

JpegDecoder::Outcome JpegDecoder::Decode(
    const uint8_t* data,
    size_t size,
    VideoRotation rotation,
    rtc::scoped_refptr<I420Buffer>* picture,
    Header* header,
    int* library_result) {
  *library_result = 0;
  // On failure the header is back at its defaults, `*picture` is untouched and `*library_result`
  // stays 0, since only the later calls report through it.
  const Outcome read = ReadHeader(data, size, header);
  if (read != Outcome::kOk)
    return read;
  const int width = header->width;
  const int height = header->height;
  const uint32_t fourcc = FourccOf(header->subsampling);
  if (fourcc == 0)
    return Outcome::kUnsupportedSubsampling;
  tjhandle handle = static_cast<tjhandle>(handle_);

  // This path needs no scratch copy, but TurboJPEG cannot rotate here, so a turned 4:2:0 picture
  // takes the longer way below.
  if (header->subsampling == k420 && rotation == kVideoRotation_0) {
    // Straight into the I420 planes, rows at their strides.
    rtc::scoped_refptr<I420Buffer> out = I420Buffer::Create(width, height);
    unsigned char* planes[3] = {out->MutableDataY(), out->MutableDataU(),
                                out->MutableDataV()};
    int strides[3] = {out->StrideY(), out->StrideU(), out->StrideV()};
    *library_result =
        tjDecompressToYUVPlanes(handle, data, static_cast<unsigned long>(size),
                                planes, width, strides, height, 0);
    // `*picture` is assigned only after success, so a failed call leaves the caller's buffer as it
    // was.
    if (*library_result < 0)
      return Outcome::kBadData;
    *picture = out;
    return Outcome::kOk;
  }

  // Planar in the picture's own subsampling, rows packed (pad 1).
  planar_.resize(tjBufSizeYUV2(width, 1, height, header->subsampling));
  *library_result =
      tjDecompressToYUV2(handle, data, static_cast<unsigned long>(size),
                         planar_.data(), width, 1, height, 0);
  if (*library_result < 0)
    return Outcome::kBadData;
  // A 640x480 picture turned by 90 needs a 480x640 buffer. The conversion call still gets the
  // unturned width and height, since those describe its source.
  const bool swap =
      rotation == kVideoRotation_90 || rotation == kVideoRotation_270;
  rtc::scoped_refptr<I420Buffer> out =
      I420Buffer::Create(swap ? height : width, swap ? width : height);
  *library_result = libyuv::ConvertToI420(
      planar_.data(), planar_.size(), out->MutableDataY(), out->StrideY(),
      out->MutableDataU(), out->StrideU(), out->MutableDataV(), out->StrideV(),
      0, 0, width, height, width, height,
      static_cast<libyuv::RotationMode>(rotation), fourcc);
  if (*library_result != 0)
    return Outcome::kConversionFailed;
  *picture = out;
  return Outcome::kOk;
}

}  // namespace webrtc
