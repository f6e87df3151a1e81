#ifndef API_VIDEO_CODECS_VIDEO_ENCODER_H_
#define API_VIDEO_CODECS_VIDEO_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/video/encoded_image.h"
#include "api/video/rtp_fragmentation_header.h"
#include "api/video/video_bitrate_allocation.h"
#include "api/video/video_frame.h"
#include "api/video/video_frame_type.h"
#include "api/video_codecs/video_codec.h"

namespace webrtc {

struct CodecSpecificInfo;

class EncodedImageCallback {
 public:
  virtual ~EncodedImageCallback() {}

  struct Result {
    enum Error {
      OK,
      ERROR_SEND_FAILED,
    };

    explicit Result(Error error) : error(error) {}
    Result(Error error, uint32_t frame_id) : error(error), frame_id(frame_id) {}

    Error error;
    uint32_t frame_id = 0;
    // The sender asks the encoder to drop the next frame (pacer overrun).
    bool drop_next_frame = false;
  };

  enum class DropReason : uint8_t {
    kDroppedByMediaOptimizations,
    kDroppedByEncoder,
  };

  // |fragmentation| lists the NAL units or partitions of |encoded_image|;
  // it may be null for codecs without fragments. Called on the encoder
  // queue, inside VideoEncoder::Encode.
  virtual Result OnEncodedImage(
      const EncodedImage& encoded_image,
      const CodecSpecificInfo* codec_specific_info,
      const RTPFragmentationHeader* fragmentation) = 0;

  virtual void OnDroppedFrame(DropReason reason) {}
};

// Lives on one thread (the send stream's encoder queue): every call comes
// from there.
class VideoEncoder {
 public:
  struct EncoderInfo {
    EncoderInfo();
    EncoderInfo(const EncoderInfo&);
    EncoderInfo& operator=(const EncoderInfo&);
    ~EncoderInfo();

    std::string implementation_name = "unknown";
    bool is_hardware_accelerated = false;
    bool has_internal_source = false;
    bool supports_native_handle = false;
    bool has_trusted_rate_controller = false;
  };

  struct RateControlParameters {
    RateControlParameters();
    RateControlParameters(const VideoBitrateAllocation& bitrate,
                          double framerate_fps,
                          int64_t bandwidth_allocation_bps);

    // Target per layer.
    VideoBitrateAllocation bitrate;
    double framerate_fps = 0;
    // Network capacity available to this encoder, including headroom.
    int64_t bandwidth_allocation_bps = 0;
  };

  virtual ~VideoEncoder() {}

  // Returns WEBRTC_VIDEO_CODEC_OK or an error code of
  // modules/video_coding/include/video_error_codes.h.
  virtual int32_t InitEncode(const VideoCodec* codec_settings,
                             int32_t number_of_cores,
                             size_t max_payload_size) = 0;
  virtual int32_t RegisterEncodeCompleteCallback(
      EncodedImageCallback* callback) = 0;
  virtual int32_t Release() = 0;
  // |frame_types| has one entry per simulcast layer; kVideoFrameKey asks for
  // a key frame there. 0 without output is a legal dropped frame.
  virtual int32_t Encode(const VideoFrame& frame,
                         const std::vector<VideoFrameType>* frame_types) = 0;
  virtual void SetRates(const RateControlParameters& parameters) = 0;

  virtual EncoderInfo GetEncoderInfo() const;
};

}  // namespace webrtc

#endif  // API_VIDEO_CODECS_VIDEO_ENCODER_H_
