#ifndef MODULES_VIDEO_CODING_CODECS_VP8_LIBVPX_VP8_DECODER_H_
#define MODULES_VIDEO_CODING_CODECS_VP8_LIBVPX_VP8_DECODER_H_

#include <cstdint>
#include <memory>

#include "api/video_codecs/video_decoder.h"
#include "modules/video_coding/include/video_codec_interface.h"

struct vpx_codec_ctx;

namespace webrtc {

// VP8 over libvpx. Lives on the receive stream's decoding thread.
class LibvpxVp8Decoder : public VideoDecoder {
 public:
  LibvpxVp8Decoder();
  ~LibvpxVp8Decoder() override;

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
  std::unique_ptr<vpx_codec_ctx> decoder_;
  DecodedImageCallback* callback_ = nullptr;
  // After a loss, delta frames are useless until the next key frame.
  bool waiting_for_key_frame_ = true;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_VP8_LIBVPX_VP8_DECODER_H_
