#ifndef SRC_SDK_LINUX_MEDIA_CUSTOM_VIDEO_CAPTURE_H_
#define SRC_SDK_LINUX_MEDIA_CUSTOM_VIDEO_CAPTURE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "src/common/video_capture_interface.h"

namespace zelvo {

// The capturer behind a custom video track: the application pushes raw
// frames (I420, RGB24 or YUY2) on its own thread; each is checked and copied
// into a queue of at most kMaxQueuedFrames, and the delivery thread converts
// queued frames to I420, crops, scales and mirrors them and delivers them in
// the order they were pushed. A full queue drops its oldest frame.
class CustomVideoCapture : public VideoCaptureInterface {
 public:
  // Video types of PushVideoFrame, in the kit's capture numbering.
  enum FrameType { kI420 = 1, kRGB24 = 3, kYUY2 = 9 };
  static constexpr int kRefused = 10053;
  static constexpr size_t kMaxQueuedFrames = 10;

  explicit CustomVideoCapture(const std::string& id);
  ~CustomVideoCapture() override;

  // 0 when queued, kRefused for a frame that is missing, of an unknown type
  // or of a size other than its type and dimensions need. A timestamp of 0
  // stands for "now"; any other value is taken as the capture time.
  int PushVideoFrame(const uint8_t* data,
                     uint32_t size,
                     uint32_t width,
                     uint32_t height,
                     uint64_t timestamp_us,
                     int type,
                     int rotation,
                     bool mirror) override;
  void StartCapture() override;
  void StopCapture() override;

  // Bytes a frame of this type and size must have; 0 for an unknown type.
  static uint64_t ExpectedSize(int type, uint32_t width, uint32_t height);

 private:
  struct QueuedFrame {
    std::vector<uint8_t> data;
    int width = 0;
    int height = 0;
    int type = 0;
    int64_t capture_time_us = 0;
    int rotation = 0;
    bool mirror = false;
  };

  void DeliveryThread();
  std::unique_ptr<QueuedFrame> TakeFrame();
  void Recycle(std::unique_ptr<QueuedFrame> frame);
  void Deliver(const QueuedFrame& frame);

  std::mutex mutex_;
  std::condition_variable frame_ready_;
  bool stop_ = false;                               // guarded by mutex_
  std::deque<std::unique_ptr<QueuedFrame>> queue_;  // guarded by mutex_
  // Delivered records kept for reuse, so steady pushing of one size does not
  // allocate; guarded by mutex_.
  std::vector<std::unique_ptr<QueuedFrame>> spare_;
  std::thread delivery_thread_;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_CUSTOM_VIDEO_CAPTURE_H_
