#ifndef SRC_SDK_EXTERNAL_ENCODER_H_
#define SRC_SDK_EXTERNAL_ENCODER_H_

#include <memory>
#include <mutex>
#include <vector>

#include "api/video/video_bitrate_allocation.h"
#include "api/video_codecs/video_encoder.h"

namespace zelvo {

class ExternalHwEncoder;

// The kit's video encoder over one ExternalHwEncoder, for one H.264 stream.
// Lives on the kit's encoder queue; the lock guards the callback and the
// stored rates.
class ExternalEncoder : public webrtc::VideoEncoder {
 public:
  ExternalEncoder();
  // For the tests: over a given encoder.
  explicit ExternalEncoder(std::shared_ptr<ExternalHwEncoder> encoder);
  ~ExternalEncoder() override;

  int32_t InitEncode(const webrtc::VideoCodec* codec_settings,
                     int32_t number_of_cores,
                     size_t max_payload_size) override;
  int32_t RegisterEncodeCompleteCallback(
      webrtc::EncodedImageCallback* callback) override;
  int32_t Release() override;
  int32_t Encode(
      const webrtc::VideoFrame& frame,
      const std::vector<webrtc::VideoFrameType>* frame_types) override;
  void SetRates(const RateControlParameters& parameters) override;
  EncoderInfo GetEncoderInfo() const override;

 private:
  const std::shared_ptr<ExternalHwEncoder> encoder_;
  std::mutex mutex_;
  webrtc::EncodedImageCallback* callback_ = nullptr;  // Guarded by mutex_.
  webrtc::VideoBitrateAllocation rates_;              // Guarded by mutex_.
  int frame_rate_ = -1;                               // Guarded by mutex_.
};

}  // namespace zelvo

#endif  // SRC_SDK_EXTERNAL_ENCODER_H_
