/*
 * Couples a reference-counted pixel buffer with the timing, rotation, color and id that describe
 * it. A Builder gathers these through chained setters and build() yields the frame; the public
 * constructors take the most common subsets directly. The metadata belongs to each frame object,
 * so changing it on one copy leaves the other copies alone, while the pixels stay shared through
 * the buffer pointer.
 */
#ifndef API_VIDEO_VIDEO_FRAME_H_
#define API_VIDEO_VIDEO_FRAME_H_

#include <cstdint>

#include "absl/types/optional.h"
#include "api/scoped_refptr.h"
#include "api/video/color_space.h"
#include "api/video/video_frame_buffer.h"
#include "api/video/video_rotation.h"

namespace webrtc {

// One picture with its timing. Copies share the pixel buffer.
class VideoFrame {
 public:
  // Frames that nobody numbered carry this id.
  static constexpr uint16_t kNotSetId = 0;

  // Fields that are not set keep the defaults below: time 0, no rotation, no color space. The
  // buffer starts out null, so there is no default picture.
  class Builder {
   public:
    Builder();
    ~Builder();

    VideoFrame build();
    Builder& set_video_frame_buffer(
        const rtc::scoped_refptr<VideoFrameBuffer>& buffer);
    // The builder stores this time only in microseconds, in timestamp_us_; 5 ms corresponds to
    // 5000 there.
    Builder& set_timestamp_ms(int64_t timestamp_ms);
    Builder& set_timestamp_us(int64_t timestamp_us);
    Builder& set_timestamp_rtp(uint32_t timestamp_rtp);
    Builder& set_ntp_time_ms(int64_t ntp_time_ms);
    Builder& set_rotation(VideoRotation rotation);
    Builder& set_color_space(const absl::optional<ColorSpace>& color_space);
    Builder& set_id(uint16_t id);

   private:
    uint16_t id_ = kNotSetId;
    rtc::scoped_refptr<VideoFrameBuffer> video_frame_buffer_;
    int64_t timestamp_us_ = 0;
    uint32_t timestamp_rtp_ = 0;
    int64_t ntp_time_ms_ = 0;
    VideoRotation rotation_ = kVideoRotation_0;
    absl::optional<ColorSpace> color_space_;
  };

  // Takes the time last and in microseconds, while the next overload takes milliseconds ahead of
  // the rotation. An integer does not convert to VideoRotation, so swapping the two arguments
  // fails to compile.
  VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
             VideoRotation rotation,
             int64_t timestamp_us);
  VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
             uint32_t timestamp_rtp,
             int64_t render_time_ms,
             VideoRotation rotation);
  VideoFrame(const VideoFrame&);
  VideoFrame(VideoFrame&&);
  VideoFrame& operator=(const VideoFrame&);
  VideoFrame& operator=(VideoFrame&&);
  ~VideoFrame();

  int width() const;
  int height() const;
  // Number of pixels.
  uint32_t size() const;

  uint16_t id() const { return id_; }
  void set_id(uint16_t id) { id_ = id; }

  // Capture time on the rtc::TimeMicros clock.
  int64_t timestamp_us() const { return timestamp_us_; }
  void set_timestamp_us(int64_t timestamp_us) { timestamp_us_ = timestamp_us; }

  // RTP timestamp (90 kHz).
  uint32_t timestamp() const { return timestamp_rtp_; }
  void set_timestamp(uint32_t timestamp) { timestamp_rtp_ = timestamp; }

  int64_t ntp_time_ms() const { return ntp_time_ms_; }
  void set_ntp_time_ms(int64_t ntp_time_ms) { ntp_time_ms_ = ntp_time_ms; }

  VideoRotation rotation() const { return rotation_; }
  void set_rotation(VideoRotation rotation) { rotation_ = rotation; }

  // Refers into this frame: the reference ends with the frame and shows later set_color_space()
  // calls.
  const absl::optional<ColorSpace>& color_space() const { return color_space_; }
  void set_color_space(const absl::optional<ColorSpace>& color_space) {
    color_space_ = color_space;
  }

  // Same clock as timestamp_us(), in milliseconds.
  int64_t render_time_ms() const;

  // Returns its own reference, so the pixels outlive the frame for as long as the caller holds it.
  rtc::scoped_refptr<VideoFrameBuffer> video_frame_buffer() const;
  void set_video_frame_buffer(
      const rtc::scoped_refptr<VideoFrameBuffer>& buffer);

  // Needs a non-null buffer, since the pointer is dereferenced here.
  bool is_texture() const {
    return video_frame_buffer()->type() == VideoFrameBuffer::Type::kNative;
  }

 private:
  // Takes every field at once; being nested, Builder can reach it although it is private.
  VideoFrame(uint16_t id,
             const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
             int64_t timestamp_us,
             uint32_t timestamp_rtp,
             int64_t ntp_time_ms,
             VideoRotation rotation,
             const absl::optional<ColorSpace>& color_space);

  uint16_t id_;
  rtc::scoped_refptr<VideoFrameBuffer> video_frame_buffer_;
  uint32_t timestamp_rtp_;
  int64_t ntp_time_ms_;
  int64_t timestamp_us_;
  VideoRotation rotation_;
  absl::optional<ColorSpace> color_space_;
};

}  // namespace webrtc

#endif  // API_VIDEO_VIDEO_FRAME_H_
