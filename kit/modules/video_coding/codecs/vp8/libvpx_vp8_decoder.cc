/*
 * Decodes VP8 frames with libvpx and passes each picture to the registered callback within the
 * same Decode call. InitDecode replaces any earlier decoder, and Decode refuses to work until both
 * it and the callback are in place. A flag makes delta frames fail after a reported loss or a
 * decoding error, until a key frame decodes.
 */
#include "modules/video_coding/codecs/vp8/libvpx_vp8_decoder.h"

#include "api/video/i420_buffer.h"
#include "modules/video_coding/utility/coded_frame_metadata.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "vpx/vp8dx.h"
#include "vpx/vpx_decoder.h"

namespace webrtc {

LibvpxVp8Decoder::LibvpxVp8Decoder() = default;

LibvpxVp8Decoder::~LibvpxVp8Decoder() {
  Release();
}

int32_t LibvpxVp8Decoder::InitDecode(const VideoCodec* codec_settings,
                                     int32_t number_of_cores) {
  // Null settings are accepted; only another codec type is refused, and that happens before
  // Release, so a running decoder survives it.
  if (codec_settings != nullptr && codec_settings->codecType != kVideoCodecVP8)
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  Release();
  vpx_codec_dec_cfg_t config = {};
  config.threads = 1;
  decoder_ = std::make_unique<vpx_codec_ctx>();
  if (vpx_codec_dec_init(decoder_.get(), vpx_codec_vp8_dx(), &config, 0) !=
      VPX_CODEC_OK) {
    // Initialization failed, so the context is dropped here without vpx_codec_destroy, and Release
    // finds nothing to destroy.
    decoder_.reset();
    return WEBRTC_VIDEO_CODEC_MEMORY;
  }
  waiting_for_key_frame_ = true;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t LibvpxVp8Decoder::Decode(const EncodedImage& input_image,
                                 bool missing_frames,
                                 int64_t render_time_ms) {
  if (decoder_ == nullptr || callback_ == nullptr)
    return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
  if (input_image.data() == nullptr || input_image.size() == 0)
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  const bool is_key = input_image._frameType == VideoFrameType::kVideoFrameKey;
  // A key frame refers to no earlier frame, so it is decoded even when frames before it are
  // missing.
  if (missing_frames && !is_key)
    waiting_for_key_frame_ = true;
  // The caller gets an error, not a silent skip, for each delta frame refused here.
  if (waiting_for_key_frame_ && !is_key)
    return WEBRTC_VIDEO_CODEC_ERROR;
  const int64_t start_ms = rtc::TimeMillis();
  if (vpx_codec_decode(decoder_.get(), input_image.data(),
                       static_cast<unsigned int>(input_image.size()), nullptr,
                       0) != VPX_CODEC_OK) {
    RTC_LOG(LS_WARNING) << "webrtc::LibvpxVp8Decoder::Decode libvpx failed: "
                        << vpx_codec_error(decoder_.get());
    waiting_for_key_frame_ = true;
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  waiting_for_key_frame_ = false;
  vpx_codec_iter_t iterator = nullptr;
  vpx_image_t* image = vpx_codec_get_frame(decoder_.get(), &iterator);
  // libvpx may accept data without having a picture to show. That counts as success, and the
  // callback is not called.
  if (image == nullptr)
    return WEBRTC_VIDEO_CODEC_OK;
  if (image->fmt != VPX_IMG_FMT_I420 || image->d_w == 0 || image->d_h == 0)
    return WEBRTC_VIDEO_CODEC_ERROR;
  // The image memory belongs to libvpx and may be reused by the next decode, so the picture is
  // copied before it leaves this method.
  rtc::scoped_refptr<I420Buffer> buffer =
      I420Buffer::Copy(image->d_w, image->d_h, image->planes[VPX_PLANE_Y],
                       image->stride[VPX_PLANE_Y], image->planes[VPX_PLANE_U],
                       image->stride[VPX_PLANE_U], image->planes[VPX_PLANE_V],
                       image->stride[VPX_PLANE_V]);
  VideoFrame decoded = MakeDecodedFrame(buffer, input_image);
  // The reported decode time covers the copy as well as the libvpx call.
  callback_->Decoded(decoded,
                     static_cast<int32_t>(rtc::TimeMillis() - start_ms),
                     absl::nullopt);
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t LibvpxVp8Decoder::RegisterDecodeCompleteCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t LibvpxVp8Decoder::Release() {
  // The null check lets InitDecode and the destructor call this whether or not a decoder exists.
  if (decoder_ != nullptr) {
    vpx_codec_destroy(decoder_.get());
    decoder_.reset();
  }
  return WEBRTC_VIDEO_CODEC_OK;
}

const char* LibvpxVp8Decoder::ImplementationName() const {
  return "libvpx";
}

}  // namespace webrtc
