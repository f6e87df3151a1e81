/*
 * Adapts WebRTC's VideoEncoder interface to an ExternalHwEncoder, translating arguments and result
 * codes. Encoded images come back synchronously: Encode passes a lambda that forwards each image
 * to the registered callback before the call returns. The encoder guards its own state with a
 * second mutex, separate from the one here.
 */
#include "src/sdk/external_encoder.h"

#include <utility>

#include "modules/video_coding/include/video_error_codes.h"
#include "rtc_base/logging.h"
#include "src/sdk/external_hw_encoder.h"

namespace zelvo {

ExternalEncoder::ExternalEncoder()
    : ExternalEncoder(std::make_shared<ExternalHwEncoder>()) {}

// `encoder` must not be null; the methods use it unchecked.
ExternalEncoder::ExternalEncoder(std::shared_ptr<ExternalHwEncoder> encoder)
    : encoder_(std::move(encoder)) {}

ExternalEncoder::~ExternalEncoder() = default;

int32_t ExternalEncoder::InitEncode(const webrtc::VideoCodec* codec_settings,
                                    int32_t,
                                    size_t) {
  if (codec_settings == nullptr)
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  return encoder_->InitEncoder(*codec_settings) == 0 ? WEBRTC_VIDEO_CODEC_OK
                                                     : WEBRTC_VIDEO_CODEC_ERROR;
}

int32_t ExternalEncoder::RegisterEncodeCompleteCallback(
    webrtc::EncodedImageCallback* callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  callback_ = callback;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t ExternalEncoder::Release() {
  encoder_->Release();
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t ExternalEncoder::Encode(
    const webrtc::VideoFrame& frame,
    const std::vector<webrtc::VideoFrameType>* frame_types) {
  bool key_frame = false;
  // A missing list asks for no key frame; otherwise one key entry is enough, whatever its
  // position.
  if (frame_types != nullptr) {
    for (webrtc::VideoFrameType type : *frame_types)
      key_frame |= type == webrtc::VideoFrameType::kVideoFrameKey;
  }
  // The pointer is copied so that mutex_ is free while the frame is encoded. The encoder holds its
  // own mutex during delivery, so the callback must not call Encode, SetRates or Release from
  // there.
  webrtc::EncodedImageCallback* callback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callback = callback_;
  }
  const int result = encoder_->Encode(
      frame, key_frame,
      [callback](const webrtc::EncodedImage& image,
                 const webrtc::CodecSpecificInfo& info,
                 const webrtc::RTPFragmentationHeader& fragments) {
        // With no callback registered the image is dropped and counts as delivered.
        if (callback == nullptr)
          return true;
        if (callback->OnEncodedImage(image, &info, &fragments).error !=
            webrtc::EncodedImageCallback::Result::OK) {
          RTC_LOG(LS_ERROR) << "zelvo::ExternalEncoder OnEncodedImage failed";
          return false;
        }
        return true;
      });
  // A frame the encoder keeps for later is no failure.
  if (result == ExternalHwEncoder::kFailed)
    return WEBRTC_VIDEO_CODEC_ERROR;
  return WEBRTC_VIDEO_CODEC_OK;
}

void ExternalEncoder::SetRates(const RateControlParameters& parameters) {
  int frame_rate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rates_ = parameters.bitrate;
    // The fraction is cut off: 29.97 becomes 29.
    frame_rate_ = static_cast<int>(parameters.framerate_fps);
    frame_rate = frame_rate_;
  }
  RTC_LOG(LS_VERBOSE) << "zelvo::ExternalEncoder target bitrate: "
                      << parameters.bitrate.get_sum_bps()
                      << " bandwidth: " << parameters.bandwidth_allocation_bps
                      << " framerate: " << frame_rate;
  // The encoder is driven by the bandwidth allocation; the sum of the target bitrates is only
  // stored and logged.
  encoder_->SetRates(frame_rate,
                     static_cast<int>(parameters.bandwidth_allocation_bps));
}

// The answers are fixed and do not depend on which codec was opened.
webrtc::VideoEncoder::EncoderInfo ExternalEncoder::GetEncoderInfo() const {
  EncoderInfo info;
  info.implementation_name = "HW_Encoder_H264";
  info.is_hardware_accelerated = true;
  info.has_internal_source = false;
  return info;
}

}  // namespace zelvo
