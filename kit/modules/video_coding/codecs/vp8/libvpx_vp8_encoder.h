/*
 * Declares a VP8 encoder that owns its libvpx context and configuration and reuses them from frame
 * to frame. The context exists between a successful InitEncode and Release; rate, pause and key
 * frame state lie beside it and shape each Encode call.
 */
#ifndef MODULES_VIDEO_CODING_CODECS_VP8_LIBVPX_VP8_ENCODER_H_
#define MODULES_VIDEO_CODING_CODECS_VP8_LIBVPX_VP8_ENCODER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/video_encoder.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "modules/video_coding/utility/encoder_input_scaler.h"

// Incomplete here, which keeps libvpx out of this header. The unique_ptr members need the full
// types to delete them, so the constructor and destructor are defined in the source file.
struct vpx_codec_ctx;
struct vpx_codec_enc_cfg;

namespace webrtc {

// VP8 over libvpx in real-time mode, one layer (the simulcast adapter runs
// one per layer). Lives on the encoder queue.
class LibvpxVp8Encoder : public VideoEncoder {
 public:
  LibvpxVp8Encoder();
  ~LibvpxVp8Encoder() override;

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
  int32_t DeliverPackets(const VideoFrame& frame, int width, int height);

  std::unique_ptr<vpx_codec_ctx> encoder_;
  // Kept after initialization because SetRates changes its bitrate and hands the whole
  // configuration to libvpx again.
  std::unique_ptr<vpx_codec_enc_cfg> config_;
  EncodedImageCallback* callback_ = nullptr;
  VideoCodec codec_;
  bool paused_ = false;
  bool key_frame_pending_ = true;
  // Multiplied by the frame duration to give the libvpx timestamp.
  int64_t frame_count_ = 0;
  std::vector<uint8_t> output_;
  EncoderInputScaler scaler_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_VP8_LIBVPX_VP8_ENCODER_H_
