#ifndef MEDIA_ENGINE_SIMULCAST_ENCODER_ADAPTER_H_
#define MEDIA_ENGINE_SIMULCAST_ENCODER_ADAPTER_H_

#include <functional>
#include <memory>
#include <vector>

#include "api/video_codecs/video_encoder.h"

namespace webrtc {

// Legacy simulcast: one single-layer encoder per layer of the codec
// settings, each fed the same input (the encoders scale it to their layer)
// and each tagging its output with its layer's index. With one layer it is
// a plain pass-through. Lives on the encoder queue.
class SimulcastEncoderAdapter : public VideoEncoder {
 public:
  using EncoderMaker = std::function<std::unique_ptr<VideoEncoder>()>;

  explicit SimulcastEncoderAdapter(EncoderMaker make_encoder);
  ~SimulcastEncoderAdapter() override;

  int32_t InitEncode(const VideoCodec* codec_settings,
                     int32_t number_of_cores,
                     size_t max_payload_size) override;
  int32_t RegisterEncodeCompleteCallback(
      EncodedImageCallback* callback) override;
  int32_t Release() override;
  int32_t Encode(const VideoFrame& frame,
                 const std::vector<VideoFrameType>* frame_types) override;
  void SetRates(const RateControlParameters& parameters) override;
  EncoderInfo GetEncoderInfo() const override;

 private:
  // Forwards one layer's output with its index.
  class LayerCallback : public EncodedImageCallback {
   public:
    LayerCallback(SimulcastEncoderAdapter* adapter, int index)
        : adapter_(adapter), index_(index) {}
    Result OnEncodedImage(const EncodedImage& encoded_image,
                          const CodecSpecificInfo* codec_specific_info,
                          const RTPFragmentationHeader* fragmentation) override;
    void OnDroppedFrame(DropReason reason) override;

   private:
    SimulcastEncoderAdapter* const adapter_;
    const int index_;
  };

  struct Layer {
    std::unique_ptr<VideoEncoder> encoder;
    std::unique_ptr<LayerCallback> callback;
    bool active = true;
    bool sending = true;
  };

  static VideoCodec LayerCodec(const VideoCodec& codec, int index);

  const EncoderMaker make_encoder_;
  EncodedImageCallback* callback_ = nullptr;
  std::vector<Layer> layers_;
  bool simulcast_ = false;
};

}  // namespace webrtc

#endif  // MEDIA_ENGINE_SIMULCAST_ENCODER_ADAPTER_H_
