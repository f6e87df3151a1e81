/*
 * Defines the frame types as a scoped enum and repeats them as constants usable without the enum's
 * name.
 */
#ifndef API_VIDEO_VIDEO_FRAME_TYPE_H_
#define API_VIDEO_VIDEO_FRAME_TYPE_H_

namespace webrtc {

// The values skip 1 and 2, so they are no dense array index.
enum class VideoFrameType {
  kEmptyFrame = 0,
  kVideoFrameKey = 3,
  kVideoFrameDelta = 4,
};

// Kit-wide spellings of the frame types.
constexpr VideoFrameType kEmptyFrame = VideoFrameType::kEmptyFrame;
constexpr VideoFrameType kVideoFrameKey = VideoFrameType::kVideoFrameKey;
constexpr VideoFrameType kVideoFrameDelta = VideoFrameType::kVideoFrameDelta;

}  // namespace webrtc

#endif  // API_VIDEO_VIDEO_FRAME_TYPE_H_
