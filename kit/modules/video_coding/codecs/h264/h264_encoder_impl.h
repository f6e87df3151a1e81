/*
 * Declares an H.264 encoder that keeps its codec instance, settings, rates and scratch storage
 * together in one object. The packetization mode is fixed by the constructor, while the encoder
 * and callback pointers start null and are filled in later. Rates live in their own fields beside
 * the copied codec settings, and a pause flag and a key frame flag carry state from one call to
 * the next.
 */
#ifndef MODULES_VIDEO_CODING_CODECS_H264_H264_ENCODER_IMPL_H_
#define MODULES_VIDEO_CODING_CODECS_H264_H264_ENCODER_IMPL_H_

#include <cstdint>
#include <vector>

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_encoder.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "modules/video_coding/utility/encoder_input_scaler.h"

// A forward declaration is enough for the pointer member, so including this header does not pull
// in OpenH264.
class ISVCEncoder;

namespace webrtc {

// H.264 over OpenH264, one layer (the simulcast adapter runs one of these
// per layer). Output is Annex B with a fragment per NAL unit. Lives on the
// encoder queue.
class H264EncoderImpl : public VideoEncoder {
 public:
  explicit H264EncoderImpl(const SdpVideoFormat& format);
  ~H264EncoderImpl() override;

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
  bool CreateEncoder(int32_t number_of_cores);
  void ApplyRates();

  const H264PacketizationMode packetization_mode_;
  // A raw pointer frees nothing when the object goes away, so the instance has to be released
  // explicitly.
  ISVCEncoder* encoder_ = nullptr;
  EncodedImageCallback* callback_ = nullptr;
  VideoCodec codec_;
  size_t max_payload_size_ = 0;
  uint32_t target_bps_ = 0;
  uint32_t max_bps_ = 0;
  float framerate_ = 30;
  bool paused_ = false;
  bool key_frame_pending_ = true;
  std::vector<uint8_t> bitstream_;
  EncoderInputScaler scaler_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_H264_H264_ENCODER_IMPL_H_
