#include "modules/video_coding/codecs/h264/h264_decoder_impl.h"

#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include "api/video/i420_buffer.h"
#include "modules/video_coding/utility/coded_frame_metadata.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

H264DecoderImpl::H264DecoderImpl() = default;

H264DecoderImpl::~H264DecoderImpl() {
  Release();
}

int32_t H264DecoderImpl::InitDecode(const VideoCodec* codec_settings,
                                    int32_t number_of_cores) {
  if (codec_settings != nullptr && codec_settings->codecType != kVideoCodecH264)
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  Release();
  // FFmpeg's own messages would go to stderr.
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (codec == nullptr) {
    RTC_LOG(LS_ERROR) << "webrtc::H264DecoderImpl::InitDecode "
                      << "FFmpeg has no H.264 decoder";
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
    Release();
    return WEBRTC_VIDEO_CODEC_MEMORY;
  }
  context_->thread_count = 1;
  context_->flags2 |= AV_CODEC_FLAG2_CHUNKS;
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    RTC_LOG(LS_ERROR) << "webrtc::H264DecoderImpl::InitDecode "
                      << "avcodec_open2 failed";
    Release();
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t H264DecoderImpl::Decode(const EncodedImage& input_image,
                                bool missing_frames,
                                int64_t render_time_ms) {
  if (context_ == nullptr || callback_ == nullptr)
    return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
  if (input_image.data() == nullptr || input_image.size() == 0 ||
      input_image.size() > (1u << 26)) {
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  }
  padded_input_.assign(input_image.data(),
                       input_image.data() + input_image.size());
  padded_input_.resize(input_image.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  packet_->data = padded_input_.data();
  packet_->size = static_cast<int>(input_image.size());
  packet_->pts = input_image.Timestamp();
  const int sent = avcodec_send_packet(context_, packet_);
  packet_->data = nullptr;
  packet_->size = 0;
  if (sent < 0) {
    RTC_LOG(LS_WARNING) << "webrtc::H264DecoderImpl::Decode "
                        << "avcodec_send_packet failed: " << sent;
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  return DeliverFrame(input_image);
}

int32_t H264DecoderImpl::DeliverFrame(const EncodedImage& input_image) {
  const int64_t start_ms = rtc::TimeMillis();
  const int received = avcodec_receive_frame(context_, frame_);
  if (received == AVERROR(EAGAIN))
    return WEBRTC_VIDEO_CODEC_OK;
  if (received < 0) {
    RTC_LOG(LS_WARNING) << "webrtc::H264DecoderImpl::Decode "
                        << "avcodec_receive_frame failed: " << received;
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  const bool planar_420 = frame_->format == AV_PIX_FMT_YUV420P ||
                          frame_->format == AV_PIX_FMT_YUVJ420P;
  if (!planar_420 || frame_->width <= 0 || frame_->height <= 0) {
    av_frame_unref(frame_);
    RTC_LOG(LS_WARNING) << "webrtc::H264DecoderImpl::Decode "
                        << "unsupported picture format " << frame_->format;
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Copy(
      frame_->width, frame_->height, frame_->data[0], frame_->linesize[0],
      frame_->data[1], frame_->linesize[1], frame_->data[2],
      frame_->linesize[2]);
  av_frame_unref(frame_);
  VideoFrame decoded = MakeDecodedFrame(buffer, input_image);
  callback_->Decoded(decoded,
                     static_cast<int32_t>(rtc::TimeMillis() - start_ms),
                     absl::nullopt);
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t H264DecoderImpl::RegisterDecodeCompleteCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t H264DecoderImpl::Release() {
  if (context_ != nullptr)
    avcodec_free_context(&context_);
  if (frame_ != nullptr)
    av_frame_free(&frame_);
  if (packet_ != nullptr)
    av_packet_free(&packet_);
  return WEBRTC_VIDEO_CODEC_OK;
}

const char* H264DecoderImpl::ImplementationName() const {
  return "FFmpeg";
}

}  // namespace webrtc
