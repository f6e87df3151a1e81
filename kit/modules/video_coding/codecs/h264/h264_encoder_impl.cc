#include "modules/video_coding/codecs/h264/h264_encoder_impl.h"

#include <string.h>

#include <algorithm>

#include "common_video/h264/h264_common.h"
#include "modules/video_coding/utility/coded_frame_metadata.h"
#include "rtc_base/checks.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/field_trial.h"
#include "wels/codec_api.h"
#include "wels/codec_app_def.h"
#include "wels/codec_def.h"

namespace webrtc {
namespace {

const char kQualityModeTrial[] = "ZVRTC-Encoder-RC-QUALITY-MODE";
constexpr int kMaxFramerate = 60;

H264PacketizationMode PacketizationModeOf(const SdpVideoFormat& format) {
  auto it = format.parameters.find("packetization-mode");
  if (it != format.parameters.end() && it->second == "1")
    return H264PacketizationMode::NonInterleaved;
  return H264PacketizationMode::SingleNalUnit;
}

}  // namespace

H264EncoderImpl::H264EncoderImpl(const SdpVideoFormat& format)
    : packetization_mode_(PacketizationModeOf(format)) {}

H264EncoderImpl::~H264EncoderImpl() {
  Release();
}

int32_t H264EncoderImpl::InitEncode(const VideoCodec* codec_settings,
                                    int32_t number_of_cores,
                                    size_t max_payload_size) {
  if (codec_settings == nullptr ||
      codec_settings->codecType != kVideoCodecH264 ||
      codec_settings->width < 2 || codec_settings->height < 2 ||
      codec_settings->maxFramerate == 0) {
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  }
  if (codec_settings->numberOfSimulcastStreams > 1)
    return WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED;
  Release();
  codec_ = *codec_settings;
  max_payload_size_ = max_payload_size;
  target_bps_ = codec_.startBitrate * 1000;
  max_bps_ = codec_.maxBitrate * 1000;
  framerate_ = std::min<float>(codec_.maxFramerate, kMaxFramerate);
  paused_ = false;
  key_frame_pending_ = true;
  if (!CreateEncoder(number_of_cores)) {
    Release();
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  // The largest output: an uncompressed picture is a generous bound.
  bitstream_.resize(static_cast<size_t>(codec_.width) * codec_.height * 3 / 2 +
                    1024);
  return WEBRTC_VIDEO_CODEC_OK;
}

bool H264EncoderImpl::CreateEncoder(int32_t number_of_cores) {
  if (WelsCreateSVCEncoder(&encoder_) != 0 || encoder_ == nullptr) {
    RTC_LOG(LS_ERROR) << "webrtc::H264EncoderImpl::InitEncode "
                      << "failed to create the OpenH264 encoder";
    encoder_ = nullptr;
    return false;
  }
  int trace_level = WELS_LOG_QUIET;
  encoder_->SetOption(ENCODER_OPTION_TRACE_LEVEL, &trace_level);

  SEncParamExt params;
  memset(&params, 0, sizeof(params));
  encoder_->GetDefaultParams(&params);
  params.iUsageType = codec_.mode == VideoCodecMode::kScreensharing
                          ? SCREEN_CONTENT_REAL_TIME
                          : CAMERA_VIDEO_REAL_TIME;
  params.iPicWidth = codec_.width;
  params.iPicHeight = codec_.height;
  params.iTargetBitrate = static_cast<int>(target_bps_);
  params.iMaxBitrate =
      max_bps_ > 0 ? static_cast<int>(max_bps_) : UNSPECIFIED_BIT_RATE;
  // Read at each (re)configuration: the switch may change between streams.
  params.iRCMode = field_trial::IsEnabled(kQualityModeTrial) ? RC_QUALITY_MODE
                                                             : RC_BITRATE_MODE;
  params.fMaxFrameRate = framerate_;
  params.bEnableFrameSkip = codec_.H264()->frameDroppingOn;
  params.uiIntraPeriod = codec_.H264()->keyFrameInterval;
  params.bPrefixNalAddingCtrl = false;
  params.bEnableDenoise = false;
  // OpenH264's scene-change detector compares blocks in place, so a camera
  // panning over fine detail looks like a cut to it and it starts a new
  // IDR picture: many times a delta frame's size, it holds up the frames
  // behind it and rate control then skips the next ones. Camera video
  // sends key frames at the start and when the receiver asks only; a real
  // cut is coded as a delta frame with intra blocks.
  if (params.iUsageType == CAMERA_VIDEO_REAL_TIME)
    params.bEnableSceneChangeDetect = false;
  params.bEnableBackgroundDetection = true;
  params.bEnableAdaptiveQuant = true;
  params.bEnableLongTermReference = false;
  params.iMultipleThreadIdc = std::max(1, std::min<int>(number_of_cores, 2));
  params.iTemporalLayerNum = 1;
  params.iSpatialLayerNum = 1;
  SSpatialLayerConfig& layer = params.sSpatialLayers[0];
  layer.iVideoWidth = codec_.width;
  layer.iVideoHeight = codec_.height;
  layer.fFrameRate = framerate_;
  layer.iSpatialBitrate = params.iTargetBitrate;
  layer.iMaxSpatialBitrate = params.iMaxBitrate;
  if (packetization_mode_ == H264PacketizationMode::SingleNalUnit) {
    // Every NAL unit must fit one RTP packet.
    const unsigned int limit =
        static_cast<unsigned int>(std::max<size_t>(max_payload_size_, 100));
    layer.sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
    layer.sSliceArgument.uiSliceSizeConstraint = limit;
    params.uiMaxNalSize = limit;
  } else {
    layer.sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
    layer.sSliceArgument.uiSliceNum = 1;
  }

  if (encoder_->InitializeExt(&params) != cmResultSuccess) {
    RTC_LOG(LS_ERROR) << "webrtc::H264EncoderImpl::InitEncode "
                      << "OpenH264 rejected " << codec_.ToString();
    return false;
  }
  int video_format = videoFormatI420;
  encoder_->SetOption(ENCODER_OPTION_DATAFORMAT, &video_format);
  return true;
}

int32_t H264EncoderImpl::RegisterEncodeCompleteCallback(
    EncodedImageCallback* callback) {
  callback_ = callback;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t H264EncoderImpl::Release() {
  if (encoder_ != nullptr) {
    encoder_->Uninitialize();
    WelsDestroySVCEncoder(encoder_);
    encoder_ = nullptr;
  }
  scaler_.Reset();
  return WEBRTC_VIDEO_CODEC_OK;
}

void H264EncoderImpl::SetRates(const RateControlParameters& parameters) {
  if (encoder_ == nullptr)
    return;
  target_bps_ = parameters.bitrate.get_sum_bps();
  if (max_bps_ > 0)
    target_bps_ = std::min(target_bps_, max_bps_);
  paused_ = target_bps_ == 0;
  if (parameters.framerate_fps >= 1.0)
    framerate_ = std::min<float>(static_cast<float>(parameters.framerate_fps),
                                 kMaxFramerate);
  ApplyRates();
}

void H264EncoderImpl::ApplyRates() {
  if (paused_)
    return;
  SBitrateInfo target;
  memset(&target, 0, sizeof(target));
  target.iLayer = SPATIAL_LAYER_ALL;
  target.iBitrate = static_cast<int>(target_bps_);
  encoder_->SetOption(ENCODER_OPTION_BITRATE, &target);
  float framerate = framerate_;
  encoder_->SetOption(ENCODER_OPTION_FRAME_RATE, &framerate);
}

int32_t H264EncoderImpl::Encode(
    const VideoFrame& frame,
    const std::vector<VideoFrameType>* frame_types) {
  if (encoder_ == nullptr || callback_ == nullptr)
    return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
  const bool key_requested =
      frame_types != nullptr && !frame_types->empty() &&
      (*frame_types)[0] == VideoFrameType::kVideoFrameKey;
  if (key_requested)
    key_frame_pending_ = true;
  if (paused_)
    return WEBRTC_VIDEO_CODEC_OK;
  rtc::scoped_refptr<I420BufferInterface> input =
      scaler_.Scale(frame, codec_.width, codec_.height);
  if (input == nullptr)
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  if (key_frame_pending_)
    encoder_->ForceIntraFrame(true);

  SSourcePicture picture;
  memset(&picture, 0, sizeof(picture));
  picture.iPicWidth = input->width();
  picture.iPicHeight = input->height();
  picture.iColorFormat = videoFormatI420;
  picture.uiTimeStamp = frame.render_time_ms();
  picture.iStride[0] = input->StrideY();
  picture.iStride[1] = input->StrideU();
  picture.iStride[2] = input->StrideV();
  picture.pData[0] = const_cast<uint8_t*>(input->DataY());
  picture.pData[1] = const_cast<uint8_t*>(input->DataU());
  picture.pData[2] = const_cast<uint8_t*>(input->DataV());

  SFrameBSInfo info;
  memset(&info, 0, sizeof(info));
  if (encoder_->EncodeFrame(&picture, &info) != cmResultSuccess) {
    RTC_LOG(LS_ERROR) << "webrtc::H264EncoderImpl::Encode OpenH264 failed";
    return WEBRTC_VIDEO_CODEC_ERROR;
  }
  if (info.eFrameType == videoFrameTypeSkip ||
      info.eFrameType == videoFrameTypeInvalid) {
    callback_->OnDroppedFrame(
        EncodedImageCallback::DropReason::kDroppedByEncoder);
    return WEBRTC_VIDEO_CODEC_OK;
  }

  size_t size = 0;
  for (int layer = 0; layer < info.iLayerNum; ++layer) {
    const SLayerBSInfo& layer_info = info.sLayerInfo[layer];
    size_t layer_size = 0;
    for (int nal = 0; nal < layer_info.iNalCount; ++nal)
      layer_size += layer_info.pNalLengthInByte[nal];
    if (size + layer_size > bitstream_.size())
      bitstream_.resize(size + layer_size);
    memcpy(bitstream_.data() + size, layer_info.pBsBuf, layer_size);
    size += layer_size;
  }
  if (size == 0)
    return WEBRTC_VIDEO_CODEC_OK;

  const std::vector<H264::NaluIndex> nalus =
      H264::FindNaluIndices(bitstream_.data(), size);
  RTPFragmentationHeader fragmentation;
  fragmentation.VerifyAndAllocateFragmentationHeader(nalus.size());
  for (size_t i = 0; i < nalus.size(); ++i) {
    fragmentation.fragmentationOffset[i] = nalus[i].payload_start_offset;
    fragmentation.fragmentationLength[i] = nalus[i].payload_size;
  }

  const bool is_key = info.eFrameType == videoFrameTypeIDR;
  if (is_key)
    key_frame_pending_ = false;
  EncodedImage image(bitstream_.data(), size, bitstream_.size());
  FillEncodedImageMetadata(frame, codec_.mode, input->width(), input->height(),
                           is_key, &image);

  CodecSpecificInfo codec_specific;
  codec_specific.codecType = kVideoCodecH264;
  codec_specific.codecSpecific.H264 = CodecSpecificInfoH264();
  codec_specific.codecSpecific.H264.packetization_mode = packetization_mode_;
  codec_specific.codecSpecific.H264.idr_frame = is_key;
  callback_->OnEncodedImage(image, &codec_specific, &fragmentation);
  return WEBRTC_VIDEO_CODEC_OK;
}

VideoEncoder::EncoderInfo H264EncoderImpl::GetEncoderInfo() const {
  EncoderInfo info;
  info.implementation_name = "OpenH264";
  info.is_hardware_accelerated = false;
  info.has_trusted_rate_controller = false;
  return info;
}

}  // namespace webrtc
