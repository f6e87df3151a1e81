#ifndef MODULES_VIDEO_CAPTURE_LINUX_VIDEO_CAPTURE_V4L2_H_
#define MODULES_VIDEO_CAPTURE_LINUX_VIDEO_CAPTURE_V4L2_H_

#include <linux/videodev2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/video/i420_buffer.h"
#include "modules/video_capture/jpeg_decoder.h"
#include "modules/video_capture/linux/v4l2_device.h"
#include "modules/video_capture/video_capture.h"

namespace webrtc {

// A V4L2 camera: negotiates a pixel format, size and frame rate, streams
// through memory-mapped buffers, and on its capture thread ("CaptureThread")
// converts each frame (I420, YUYV, UYVY, NV12 or MJPEG) to I420 and hands
// it, stamped with the time it was dequeued, to the registered sink. The
// control calls come from one thread.
class VideoCaptureModuleV4L2 : public VideoCaptureModule {
 public:
  // The pixel formats tried, most wanted first, when the asked-for one is
  // not offered: uncompressed ones before MJPEG, which costs a decode.
  static const VideoType kPreferredTypes[5];

  VideoCaptureModuleV4L2(const std::string& unique_id,
                         std::unique_ptr<V4l2Device> device);
  ~VideoCaptureModuleV4L2() override;

  void RegisterCaptureDataCallback(
      rtc::VideoSinkInterface<VideoFrame>* sink) override;
  void DeRegisterCaptureDataCallback() override;
  int32_t StartCapture(const VideoCaptureCapability& capability) override;
  int32_t StopCapture() override;
  const char* CurrentDeviceName() const override;
  bool CaptureStarted() override;
  int32_t CaptureSettings(VideoCaptureCapability& settings) override;

  static uint32_t PixelFormatOf(VideoType type);
  static VideoType VideoTypeOf(uint32_t pixel_format);

 private:
  struct MappedBuffer {
    void* address = nullptr;
    size_t length = 0;
  };

  bool NegotiateFormat(const VideoCaptureCapability& wanted);
  void SetFrameRate(int frames_per_second);
  bool MapBuffers();
  void UnmapBuffers();
  void CaptureLoop();
  void DeliverBuffer(const uint8_t* data, size_t size);
  // An uncompressed frame as I420; null when the buffer is too short.
  rtc::scoped_refptr<I420Buffer> ConvertPacked(const uint8_t* data,
                                               size_t size) const;

  const std::string unique_id_;
  std::unique_ptr<V4l2Device> device_;
  VideoCaptureCapability settings_;
  uint32_t bytes_per_line_ = 0;
  std::vector<MappedBuffer> buffers_;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::thread capture_thread_;
  JpegDecoder jpeg_decoder_;  // capture thread only

  std::mutex sink_mutex_;
  rtc::VideoSinkInterface<VideoFrame>* sink_ = nullptr;  // guarded
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_LINUX_VIDEO_CAPTURE_V4L2_H_
