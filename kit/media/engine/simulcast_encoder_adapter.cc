/*
 * Runs one encoder per simulcast layer behind the interface of a single encoder. InitEncode splits
 * the settings and sets up the encoders, SetRates gives each its share of the bitrate, and Encode
 * hands the same frame to the layers that are active and sending. Output comes back through a
 * callback per layer, which forwards to the one registered callback. Encode needs both InitEncode
 * and a registered callback, in either order.
 */
#include "media/engine/simulcast_encoder_adapter.h"

#include "modules/video_coding/include/video_codec_interface.h"
#include "rtc_base/logging.h"

namespace webrtc {

EncodedImageCallback::Result
SimulcastEncoderAdapter::LayerCallback::OnEncodedImage(
    const EncodedImage& encoded_image,
    const CodecSpecificInfo* codec_specific_info,
    const RTPFragmentationHeader* fragmentation) {
  if (adapter_->callback_ == nullptr)
    return Result(Result::ERROR_SEND_FAILED);
  // With a single layer the image passes on untouched, keeping whatever spatial index its encoder
  // set.
  if (!adapter_->simulcast_) {
    return adapter_->callback_->OnEncodedImage(
        encoded_image, codec_specific_info, fragmentation);
  }
  EncodedImage tagged = encoded_image;
  tagged.SetSpatialIndex(index_);
  return adapter_->callback_->OnEncodedImage(tagged, codec_specific_info,
                                             fragmentation);
}

void SimulcastEncoderAdapter::LayerCallback::OnDroppedFrame(DropReason reason) {
  if (adapter_->callback_ != nullptr)
    adapter_->callback_->OnDroppedFrame(reason);
}

SimulcastEncoderAdapter::SimulcastEncoderAdapter(EncoderMaker make_encoder)
    : make_encoder_(std::move(make_encoder)) {}

SimulcastEncoderAdapter::~SimulcastEncoderAdapter() {
  Release();
}

// Copies the shared settings and overrides what differs per layer. The stream count of 0 makes the
// encoder see a plain single-layer codec, and a frame rate or QP of 0 in the stream keeps the
// codec-wide value.
VideoCodec SimulcastEncoderAdapter::LayerCodec(const VideoCodec& codec,
                                               int index) {
  const SimulcastStream& stream = codec.simulcastStream[index];
  VideoCodec layer = codec;
  layer.numberOfSimulcastStreams = 0;
  layer.width = static_cast<uint16_t>(stream.width);
  layer.height = static_cast<uint16_t>(stream.height);
  layer.minBitrate = stream.minBitrate;
  layer.maxBitrate = stream.maxBitrate;
  layer.startBitrate = stream.targetBitrate;
  if (stream.maxFramerate > 0)
    layer.maxFramerate = static_cast<uint32_t>(stream.maxFramerate);
  if (stream.qpMax > 0)
    layer.qpMax = stream.qpMax;
  layer.active = stream.active;
  return layer;
}

int32_t SimulcastEncoderAdapter::InitEncode(const VideoCodec* codec_settings,
                                            int32_t number_of_cores,
                                            size_t max_payload_size) {
  if (codec_settings == nullptr ||
      codec_settings->numberOfSimulcastStreams > kMaxSimulcastStreams) {
    return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
  }
  // Comes after the parameter check, so a rejected call leaves the running encoders alone. From
  // here on the old ones are gone, even if setup fails.
  Release();
  simulcast_ = codec_settings->numberOfSimulcastStreams > 1;
  const int count = simulcast_ ? codec_settings->numberOfSimulcastStreams : 1;
  for (int i = 0; i < count; ++i) {
    Layer layer;
    layer.encoder = make_encoder_();
    if (layer.encoder == nullptr) {
      Release();
      return WEBRTC_VIDEO_CODEC_ERROR;
    }
    const VideoCodec codec =
        simulcast_ ? LayerCodec(*codec_settings, i) : *codec_settings;
    const int32_t result =
        layer.encoder->InitEncode(&codec, number_of_cores, max_payload_size);
    if (result != WEBRTC_VIDEO_CODEC_OK) {
      RTC_LOG(LS_ERROR) << "webrtc::SimulcastEncoderAdapter::InitEncode "
                        << "layer " << i << " failed: " << result;
      // Drops the layers already set up, so Encode reports UNINITIALIZED instead of running with
      // only some of them. The failed encoder is not in layers_ yet and is destroyed with the
      // local layer.
      Release();
      return result;
    }
    layer.active = codec.active;
    // On the heap because the encoder is given a raw pointer: the address must survive the move
    // into layers_ and the vector's growth.
    layer.callback = std::make_unique<LayerCallback>(this, i);
    layer.encoder->RegisterEncodeCompleteCallback(layer.callback.get());
    layers_.push_back(std::move(layer));
  }
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t SimulcastEncoderAdapter::RegisterEncodeCompleteCallback(
    EncodedImageCallback* callback) {
  // Layer encoders point at their own LayerCallback, which reads this field at each output, so a
  // new callback needs no registration with them and survives Release.
  callback_ = callback;
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t SimulcastEncoderAdapter::Release() {
  // Encoders are released before clear() destroys the callbacks they were given. A second call
  // finds no layers and does nothing.
  for (Layer& layer : layers_)
    layer.encoder->Release();
  layers_.clear();
  return WEBRTC_VIDEO_CODEC_OK;
}

int32_t SimulcastEncoderAdapter::Encode(
    const VideoFrame& frame,
    const std::vector<VideoFrameType>* frame_types) {
  if (layers_.empty() || callback_ == nullptr)
    return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
  int32_t result = WEBRTC_VIDEO_CODEC_OK;
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& layer = layers_[i];
    // active comes from the settings, sending from the latest SetRates. Skipping a layer is no
    // error, and sending starts true, so frames before the first SetRates are encoded.
    if (!layer.active || !layer.sending)
      continue;
    // A single request (one entry) counts for every layer.
    std::vector<VideoFrameType> layer_types(1,
                                            VideoFrameType::kVideoFrameDelta);
    // With three layers and two entries, layers 0 and 1 take their own and layer 2 takes entry 0.
    if (frame_types != nullptr && !frame_types->empty()) {
      layer_types[0] =
          i < frame_types->size() ? (*frame_types)[i] : (*frame_types)[0];
    }
    const int32_t layer_result = layer.encoder->Encode(frame, &layer_types);
    // A failing layer does not stop the others; the last failure is what the caller sees.
    if (layer_result != WEBRTC_VIDEO_CODEC_OK)
      result = layer_result;
  }
  return result;
}

void SimulcastEncoderAdapter::SetRates(
    const RateControlParameters& parameters) {
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& layer = layers_[i];
    RateControlParameters layer_parameters = parameters;
    if (simulcast_) {
      VideoBitrateAllocation allocation;
      // Layer i's rates sit at spatial index i of the shared allocation, but its encoder knows a
      // single layer, so they move to index 0. Unset temporal layers stay unset.
      for (size_t t = 0; t < kMaxTemporalStreams; ++t) {
        if (parameters.bitrate.HasBitrate(i, t))
          allocation.SetBitrate(0, t, parameters.bitrate.GetBitrate(i, t));
      }
      layer_parameters.bitrate = allocation;
    }
    // A layer without bits is skipped by Encode until a later call gives it some; its encoder is
    // still told the zero rate.
    layer.sending = layer_parameters.bitrate.get_sum_bps() > 0;
    layer.encoder->SetRates(layer_parameters);
  }
}

VideoEncoder::EncoderInfo SimulcastEncoderAdapter::GetEncoderInfo() const {
  if (layers_.empty()) {
    EncoderInfo info;
    if (make_encoder_) {
      // Before InitEncode there is no encoder to ask, so each call makes a temporary one just for
      // its info.
      std::unique_ptr<VideoEncoder> probe = make_encoder_();
      if (probe != nullptr)
        info = probe->GetEncoderInfo();
    }
    return info;
  }
  if (layers_.size() == 1)
    return layers_[0].encoder->GetEncoderInfo();
  // Apart from the name, which joins those of all layers, the first layer's encoder answers for
  // the whole set.
  EncoderInfo info = layers_[0].encoder->GetEncoderInfo();
  std::string name = "SimulcastEncoderAdapter (";
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (i > 0)
      name += ", ";
    name += layers_[i].encoder->GetEncoderInfo().implementation_name;
  }
  info.implementation_name = name + ")";
  return info;
}

}  // namespace webrtc
