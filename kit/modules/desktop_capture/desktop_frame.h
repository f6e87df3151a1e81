#ifndef MODULES_DESKTOP_CAPTURE_DESKTOP_FRAME_H_
#define MODULES_DESKTOP_CAPTURE_DESKTOP_FRAME_H_

#include <cstdint>
#include <vector>

namespace webrtc {

// A captured picture: 4 bytes a pixel, B, G, R and an unused byte in memory
// (libyuv's ARGB), rows `stride` bytes apart, top row first. `left` and `top`
// place it on the X screen's root window, which is where a cursor drawn into
// it must go.
class DesktopFrame {
 public:
  static constexpr int kBytesPerPixel = 4;

  DesktopFrame(int width, int height);
  DesktopFrame(const DesktopFrame&) = delete;
  DesktopFrame& operator=(const DesktopFrame&) = delete;
  ~DesktopFrame();

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * kBytesPerPixel; }
  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  uint8_t* row(int y) { return pixels_.data() + y * stride(); }

  int left() const { return left_; }
  int top() const { return top_; }
  void set_top_left(int left, int top) {
    left_ = left;
    top_ = top;
  }
  int64_t capture_time_ms() const { return capture_time_ms_; }
  void set_capture_time_ms(int64_t time_ms) { capture_time_ms_ = time_ms; }
  uint32_t capturer_id() const { return capturer_id_; }
  void set_capturer_id(uint32_t id) { capturer_id_ = id; }

  // Copies rows of `width` x 4 bytes from `source` (rows `source_stride`
  // apart), as many as fit.
  void CopyPixelsFrom(const uint8_t* source, int source_stride);

 private:
  const int width_;
  const int height_;
  std::vector<uint8_t> pixels_;
  int left_ = 0;
  int top_ = 0;
  int64_t capture_time_ms_ = 0;
  uint32_t capturer_id_ = 0;
};

}  // namespace webrtc

#endif  // MODULES_DESKTOP_CAPTURE_DESKTOP_FRAME_H_
