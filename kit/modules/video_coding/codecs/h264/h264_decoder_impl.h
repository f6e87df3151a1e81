#ifndef MODULES_VIDEO_CODING_CODECS_H264_H264_DECODER_IMPL_H_
#define MODULES_VIDEO_CODING_CODECS_H264_H264_DECODER_IMPL_H_

#include <cstdint>
#include <vector>

#include "api/video_codecs/video_decoder.h"
#include "modules/video_coding/include/video_codec_interface.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace webrtc {

// H.264 over FFmpeg's software decoder; input is Annex B. Lives on the
// receive stream's decoding thread.
class H264DecoderImpl : public VideoDecoder {
 public:
  H264DecoderImpl();
  ~H264DecoderImpl() override;

  int32_t InitDecode(const VideoCodec* codec_settings,
                     int32_t number_of_cores) override;
  int32_t Decode(const EncodedImage& input_image,
                 bool missing_frames,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodeCompleteCallback(
      DecodedImageCallback* callback) override;
  int32_t Release() override;
  const char* ImplementationName() const override;

 private:
  int32_t DeliverFrame(const EncodedImage& input_image);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  DecodedImageCallback* callback_ = nullptr;
  // The input with the zeroed tail FFmpeg's bit readers may touch.
  std::vector<uint8_t> padded_input_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_H264_H264_DECODER_IMPL_H_
