#ifndef API_VIDEO_ENCODED_IMAGE_H_
#define API_VIDEO_ENCODED_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "absl/types/optional.h"
#include "api/video/video_codec_type.h"
#include "api/video/video_content_type.h"
#include "api/video/video_frame_type.h"
#include "api/video/video_rotation.h"

namespace webrtc {

// Timing of one frame through the send path, in milliseconds.
struct VideoSendTiming {
  enum TimingFrameFlags : uint8_t {
    kNotTriggered = 0,
    kTriggeredByTimer = 1 << 0,
    kTriggeredBySize = 1 << 1,
    kInvalid = std::numeric_limits<uint8_t>::max(),
  };
};

// One encoded frame. The bytes are either owned (shared between copies) or
// borrowed from the producer, who keeps them alive for the frame's use.
class EncodedImage {
 public:
  // Bytes a decoder may read past the end of the data (FFmpeg's bitstream
  // readers overread by up to 64 bytes).
  static size_t GetBufferPaddingBytes(VideoCodecType codec_type);

  EncodedImage();
  // Borrows |buffer|.
  EncodedImage(uint8_t* buffer, size_t size, size_t capacity);
  EncodedImage(const EncodedImage&);
  EncodedImage(EncodedImage&&);
  EncodedImage& operator=(const EncodedImage&);
  EncodedImage& operator=(EncodedImage&&);
  ~EncodedImage();

  uint32_t Timestamp() const { return timestamp_rtp_; }
  void SetTimestamp(uint32_t timestamp) { timestamp_rtp_ = timestamp; }

  void SetEncodeTime(int64_t encode_start_ms, int64_t encode_finish_ms);

  // Simulcast stream index of the frame, when the encoder produces several.
  absl::optional<int> SpatialIndex() const { return spatial_index_; }
  void SetSpatialIndex(absl::optional<int> spatial_index) {
    spatial_index_ = spatial_index;
  }

  const uint8_t* data() const { return buffer_; }
  uint8_t* data() { return buffer_; }
  size_t size() const { return size_; }
  void set_size(size_t size);
  size_t capacity() const { return capacity_; }

  // Borrows |buffer| of |capacity| bytes; size becomes 0.
  void set_buffer(uint8_t* buffer, size_t capacity);
  // Owns a new zeroed allocation of |capacity| bytes (plus padding); the
  // previous contents are dropped and size becomes 0.
  void Allocate(size_t capacity);
  // Owns a copy of |size| bytes.
  void SetEncodedData(const uint8_t* data, size_t size);
  // Turns borrowed bytes into owned ones, so the frame may outlive the
  // producer's buffer.
  void Retain();
  bool owns_buffer() const { return owned_ != nullptr; }

  uint32_t _encodedWidth = 0;
  uint32_t _encodedHeight = 0;
  int64_t ntp_time_ms_ = 0;
  int64_t capture_time_ms_ = 0;
  VideoFrameType _frameType = VideoFrameType::kVideoFrameDelta;
  VideoRotation rotation_ = kVideoRotation_0;
  VideoContentType content_type_ = VideoContentType::UNSPECIFIED;
  bool _completeFrame = false;
  int qp_ = -1;

  struct Timing {
    uint8_t flags = VideoSendTiming::kInvalid;
    int64_t encode_start_ms = 0;
    int64_t encode_finish_ms = 0;
    int64_t packetization_finish_ms = 0;
    int64_t pacer_exit_ms = 0;
    int64_t network_timestamp_ms = 0;
    int64_t network2_timestamp_ms = 0;
    int64_t receive_start_ms = 0;
    int64_t receive_finish_ms = 0;
  } timing_;

 private:
  std::shared_ptr<std::vector<uint8_t>> owned_;
  uint8_t* buffer_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  uint32_t timestamp_rtp_ = 0;
  absl::optional<int> spatial_index_;
};

}  // namespace webrtc

#endif  // API_VIDEO_ENCODED_IMAGE_H_
