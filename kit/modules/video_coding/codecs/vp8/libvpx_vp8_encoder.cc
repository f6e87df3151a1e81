/*
 * Encodes video frames to VP8 with one libvpx instance in real-time mode. InitEncode turns the
 * codec settings into a libvpx configuration, which SetRates later edits and applies again. Encode
 * scales a frame to the configured size, gives it to libvpx and has DeliverPackets pass the output
 * to the callback before returning. A key frame request stays pending through pauses, failures and
 * dropped frames until a key frame really comes out.
 */
#include "modules/video_coding/codecs/vp8/libvpx_vp8_encoder.h"

#include <string.h>

#include <algorithm>

#include "modules/video_coding/utility/coded_frame_metadata.h"
#include "rtc_base/logging.h"
#include "vpx/vp8cx.h"
#include "vpx/vpx_encoder.h"

namespace webrtc {
namespace {

constexpr int kRtpTicksPerSecond = 90000;

}  // namespace

LibvpxVp8Encoder::LibvpxVp8Encoder() = default;

LibvpxVp8Encoder::~LibvpxVp8Encoder() {
  Release();
}

int32_t LibvpxVp8Encoder::InitEncode(const VideoCodec* codec_settings,
                                     int32_t number_of_cores,
                                     size_t max_payload_size) {
  // The settings are checked before Release, so a refused call leaves the present encoder running.
  // A zero frame rate or a side under two pixels is refused.
  if (codec_settings == nullptr ||
      codec_settings->codecType != kVideoCodecVP8 ||
      codec_settings->width < 2 || codec_settings->height < 2 ||
      codec_settings->maxFramerate == 0) {
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  }
  if (codec_settings->numberOfSimulcastStreams > 1)
    return WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED;
  Release();
  codec_ = *codec_settings;
  config_ = std::make_unique<vpx_codec_enc_cfg>();
  if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), config_.get(), 0) !=
      VPX_CODEC_OK) {
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  config_->g_w = codec_.width;
  config_->g_h = codec_.height;
  // Timestamps given to libvpx count in units of 1/90000 second.
  config_->g_timebase.num = 1;
  config_->g_timebase.den = kRtpTicksPerSecond;
  // Without look-ahead, the output for a frame is ready right after vpx_codec_encode.
  // DeliverPackets relies on this when it takes empty output for a dropped frame.
  config_->g_lag_in_frames = 0;
  config_->g_error_resilient = VPX_ERROR_RESILIENT_DEFAULT;
  // The thread count is held between 1 and 2: eight cores give 2, and a count of 0 still gives 1.
  config_->g_threads = std::max(1, std::min<int>(number_of_cores, 2));
  config_->rc_end_usage = VPX_CBR;
  // libvpx takes kilobits per second, and the floor of 1 keeps a zero start rate out of the
  // configuration.
  config_->rc_target_bitrate = std::max(1u, codec_.startBitrate);
  config_->rc_min_quantizer = 2;
  // The libvpx quantizer scale ends at 63, so a larger qpMax is cut to that.
  config_->rc_max_quantizer = std::min(63u, codec_.qpMax);
  config_->rc_undershoot_pct = 100;
  config_->rc_overshoot_pct = 15;
  // The three buffer sizes are in milliseconds of data at the target bitrate, so they need no
  // change when SetRates moves the bitrate.
  config_->rc_buf_initial_sz = 500;
  config_->rc_buf_optimal_sz = 600;
  config_->rc_buf_sz = 1000;
  config_->rc_dropframe_thresh = codec_.VP8()->frameDroppingOn ? 30 : 0;
  config_->kf_mode = VPX_KF_AUTO;
  config_->kf_max_dist = codec_.VP8()->keyFrameInterval;
  // The new instance has no history: it starts unpaused, with a key frame due and timestamps from
  // zero. callback_ is left alone, so a callback registered earlier still holds.
  paused_ = false;
  key_frame_pending_ = true;
  frame_count_ = 0;

  encoder_ = std::make_unique<vpx_codec_ctx>();
  if (vpx_codec_enc_init(encoder_.get(), vpx_codec_vp8_cx(), config_.get(),
                         0) != VPX_CODEC_OK) {
    RTC_LOG(LS_ERROR) << "webrtc::LibvpxVp8Encoder::InitEncode "
                      << "libvpx rejected " << codec_.ToString();
    // Clearing the pointer makes Encode report an uninitialized encoder and keeps Release from
    // destroying a context that never started.
    encoder_.reset();
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  // A larger negative value trades quality for speed. 1280x720 has 921600 pixels, more than
  // 307200, and gets -8; 640x480 is exactly at the limit and gets -6.
  vpx_codec_control(encoder_.get(), VP8E_SET_CPUUSED,
                    codec_.width * codec_.height > 640 * 480 ? -8 : -6);
  vpx_codec_control(encoder_.get(), VP8E_SET_STATIC_THRESHOLD, 1);
  vpx_codec_control(encoder_.get(), VP8E_SET_NOISE_SENSITIVITY,
                    codec_.VP8()->denoisingOn ? 1 : 0);
  vpx_codec_control(encoder_.get(), VP8E_SET_TOKEN_PARTITIONS,
                    static_cast<int>(VP8_ONE_TOKENPARTITION));
  // Lets a key frame take up to 4.5 times the average bits of a frame.
  vpx_codec_control(encoder_.get(), VP8E_SET_MAX_INTRA_BITRATE_PCT, 450);
  vpx_codec_control(encoder_.get(), VP8E_SET_SCREEN_CONTENT_MODE,
                    codec_.mode == VideoCodecMode::kScreensharing ? 1 : 0);
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t LibvpxVp8Encoder::RegisterEncodeCompleteCallback(
    EncodedImageCallback* callback) {
  callback_ = callback;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t LibvpxVp8Encoder::Release() {
  // Calling this twice does no harm: the second call finds no encoder. InitEncode and the
  // destructor can therefore call it unconditionally.
  if (encoder_ != nullptr) {
    vpx_codec_destroy(encoder_.get());
    encoder_.reset();
  }
  config_.reset();
  scaler_.Reset();
  return WEBRTC_VIDEO_CODEC_OK;
}

void LibvpxVp8Encoder::SetRates(const RateControlParameters& parameters) {
  if (encoder_ == nullptr)
    return;
  // The target is in kbps, as is maxBitrate, where zero means no limit. With maxBitrate at 2000, a
  // request for 2500 becomes 2000.
  uint32_t target_kbps = parameters.bitrate.get_sum_kbps();
  if (codec_.maxBitrate > 0)
    target_kbps = std::min(target_kbps, codec_.maxBitrate);
  // The pause is decided on bits per second, so a tiny but nonzero rate does not pause. On a pause
  // the configuration keeps its old bitrate.
  paused_ = parameters.bitrate.get_sum_bps() == 0;
  if (paused_)
    return;
  config_->rc_target_bitrate = std::max(1u, target_kbps);
  if (vpx_codec_enc_config_set(encoder_.get(), config_.get()) != VPX_CODEC_OK) {
    RTC_LOG(LS_WARNING) << "webrtc::LibvpxVp8Encoder::SetRates "
                        << "libvpx refused " << target_kbps << " kbps";
  }
}

int32_t LibvpxVp8Encoder::Encode(
    const VideoFrame& frame,
    const std::vector<VideoFrameType>* frame_types) {
  if (encoder_ == nullptr || callback_ == nullptr)
    return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
  // The request is noted before the pause check, so one that arrives while paused is met by the
  // first frame encoded afterwards.
  if (frame_types != nullptr && !frame_types->empty() &&
      (*frame_types)[0] == VideoFrameType::kVideoFrameKey) {
    key_frame_pending_ = true;
  }
  if (paused_)
    return WEBRTC_VIDEO_CODEC_OK;
  rtc::scoped_refptr<I420BufferInterface> input =
      scaler_.Scale(frame, codec_.width, codec_.height);
  if (input == nullptr)
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;

  vpx_image_t image;
  // Wrapping copies no pixels, and it works out the planes as if they lay in one block. The real
  // pointers and strides are set next, since the input may lay them out differently. The input
  // reference keeps the memory alive during the encode.
  vpx_img_wrap(&image, VPX_IMG_FMT_I420, input->width(), input->height(), 1,
               const_cast<uint8_t*>(input->DataY()));
  image.planes[VPX_PLANE_Y] = const_cast<uint8_t*>(input->DataY());
  image.planes[VPX_PLANE_U] = const_cast<uint8_t*>(input->DataU());
  image.planes[VPX_PLANE_V] = const_cast<uint8_t*>(input->DataV());
  image.stride[VPX_PLANE_Y] = input->StrideY();
  image.stride[VPX_PLANE_U] = input->StrideU();
  image.stride[VPX_PLANE_V] = input->StrideV();

  const vpx_enc_frame_flags_t flags =
      key_frame_pending_ ? VPX_EFLAG_FORCE_KF : 0;
  // At 30 frames per second each frame lasts 3000 ticks, so the third one gets timestamp 6000.
  // Timestamps follow the count of encoded frames, not capture times, and so rise evenly whatever
  // the input does.
  const unsigned long duration =
      kRtpTicksPerSecond / std::max<uint32_t>(1, codec_.maxFramerate);
  if (vpx_codec_encode(encoder_.get(), &image, frame_count_ * duration,
                       duration, flags, VPX_DL_REALTIME) != VPX_CODEC_OK) {
    RTC_LOG(LS_ERROR) << "webrtc::LibvpxVp8Encoder::Encode libvpx failed: "
                      << vpx_codec_error(encoder_.get());
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  // Counts each frame libvpx accepted, even if its rate control then drops it, so the next
  // timestamp still moves forward.
  ++frame_count_;
  return DeliverPackets(frame, input->width(), input->height());
}

int32_t LibvpxVp8Encoder::DeliverPackets(const VideoFrame& frame,
                                         int width,
                                         int height) {
  output_.clear();
  bool is_key = false;
  vpx_codec_iter_t iterator = nullptr;
  // The iterator starts null and is advanced by libvpx. Packets of other kinds, such as
  // statistics, are skipped, and the frame packets are joined into one image.
  while (const vpx_codec_cx_pkt_t* packet =
             vpx_codec_get_cx_data(encoder_.get(), &iterator)) {
    if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
      continue;
    const uint8_t* data = static_cast<const uint8_t*>(packet->data.frame.buf);
    output_.insert(output_.end(), data, data + packet->data.frame.sz);
    is_key = is_key || (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
  }
  // No bytes means that libvpx dropped the frame. The callback hears of it, the call succeeds, and
  // a pending key frame request stays set for the next frame.
  if (output_.empty()) {
    callback_->OnDroppedFrame(
        EncodedImageCallback::DropReason::kDroppedByEncoder);
    return WEBRTC_VIDEO_CODEC_OK;
  }
  // Cleared by the key frame itself, whether it was requested or chosen by libvpx.
  if (is_key)
    key_frame_pending_ = false;

  EncodedImage image(output_.data(), output_.size(), output_.size());
  FillEncodedImageMetadata(frame, codec_.mode, width, height, is_key, &image);
  // The quantizer is filled in only when libvpx reports one; otherwise the image keeps the value
  // it had.
  int qp = -1;
  if (vpx_codec_control(encoder_.get(), VP8E_GET_LAST_QUANTIZER_64, &qp) ==
      VPX_CODEC_OK) {
    image.qp_ = qp;
  }

  CodecSpecificInfo codec_specific;
  codec_specific.codecType = kVideoCodecVP8;
  codec_specific.codecSpecific.VP8 = CodecSpecificInfoVP8();
  codec_specific.codecSpecific.VP8.keyIdx = kNoKeyIdx;
  callback_->OnEncodedImage(image, &codec_specific, nullptr);
  return WEBRTC_VIDEO_CODEC_OK;
}

// Reads no member, so it gives the same answer before InitEncode and after Release.
VideoEncoder::EncoderInfo LibvpxVp8Encoder::GetEncoderInfo() const {
  EncoderInfo info;
  info.implementation_name = "libvpx";
  info.is_hardware_accelerated = false;
  info.has_trusted_rate_controller = false;
  return info;
}

}  // namespace webrtc
