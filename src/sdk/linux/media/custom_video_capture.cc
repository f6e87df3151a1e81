/*
 * Accepts raw frames from the application, queues copies of them and delivers them as I420 from a
 * thread of its own. PushVideoFrame checks and copies on the caller's thread; DeliveryThread takes
 * the oldest frame, converts and processes it, then returns its record for reuse. mutex_ guards
 * the queue, the spare records and the stop flag, and frame_ready_ wakes the thread for a new
 * frame or a stop. Pushing doesn't depend on StartCapture: frames queued beforehand wait for the
 * thread.
 */
#include "src/sdk/linux/media/custom_video_capture.h"

#include <pthread.h>

#include <cstring>

#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "libyuv/convert.h"
#include "libyuv/planar_functions.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/sdk/linux/media/video_frame_ops.h"

namespace zelvo {

CustomVideoCapture::CustomVideoCapture(const std::string& id)
    : VideoCaptureInterface(id) {}

CustomVideoCapture::~CustomVideoCapture() {
  StopCapture();
}

uint64_t CustomVideoCapture::ExpectedSize(int type,
                                          uint32_t width,
                                          uint32_t height) {
  // 64-bit arithmetic: 32-bit sides cannot overflow it.
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  // Sizes are for rows without padding, with odd sides rounded up for shared chroma. A 5x3 frame
  // takes 15 + 2 * (3 * 2) = 27 bytes as I420, 5 * 3 * 3 = 45 as RGB24 and 3 * 4 * 3 = 36 as YUY2.
  switch (type) {
    case kI420: {
      const uint64_t chroma =
          static_cast<uint64_t>((width + 1ull) / 2) * ((height + 1ull) / 2);
      return pixels + 2 * chroma;
    }
    case kRGB24:
      return pixels * 3;
    case kYUY2:
      // Two pixels share one 4-byte macropixel.
      return static_cast<uint64_t>((width + 1ull) / 2) * 4 * height;
    default:
      return 0;
  }
}

// Returns 0 once the frame is queued, which doesn't promise delivery, or kRefused. The bytes are
// copied before returning, so `data` need only stay valid during the call. All checks come before
// the lock, so a refused frame never pushes out a queued one.
int CustomVideoCapture::PushVideoFrame(const uint8_t* data,
                                       uint32_t size,
                                       uint32_t width,
                                       uint32_t height,
                                       uint64_t timestamp_us,
                                       int type,
                                       int rotation,
                                       bool mirror) {
  if (id().empty()) {
    RTC_LOG(LS_ERROR) << "CustomVideoCapture::PushVideoFrame Invald track id!";
    return kRefused;
  }
  if (!data) {
    RTC_LOG(LS_ERROR)
        << "CustomVideoCapture::PushVideoFrame data_ pointer is nullptr!";
    return kRefused;
  }
  // Zero stands for an unknown type, but a zero width or height gives it too and is refused here
  // as well.
  const uint64_t expected = ExpectedSize(type, width, height);
  if (expected == 0) {
    RTC_LOG(LS_ERROR) << "CustomVideoCapture::PushVideoFrame video frame type:"
                      << type << " not supported!";
    return kRefused;
  }
  // A frame must also be drawable: the kit's buffers use int sides.
  if (expected != size || width == 0 || height == 0 || width > 16384 ||
      height > 16384) {
    RTC_LOG(LS_ERROR)
        << "CustomVideoCapture::PushVideoFrame video frame size not match "
           "video type:"
        << type << ", data size:" << size;
    return kRefused;
  }
  // The capture time is the moment of the push unless the application gave
  // its own.
  const int64_t capture_time_us = timestamp_us != 0
                                      ? static_cast<int64_t>(timestamp_us)
                                      : rtc::TimeMicros();

  std::unique_ptr<QueuedFrame> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<QueuedFrame> record;
    // A full queue gives up its oldest frame and that record is refilled, so a slow consumer loses
    // old frames and the pusher never waits for room. Otherwise a spare record is used, and a new
    // one is allocated only when there is none.
    if (queue_.size() >= kMaxQueuedFrames) {
      record = std::move(queue_.front());
      queue_.pop_front();
    } else if (!spare_.empty()) {
      record = std::move(spare_.back());
      spare_.pop_back();
    } else {
      record = std::make_unique<QueuedFrame>();
    }
    // assign reuses the vector's capacity, so a recycled record needs no allocation for a frame no
    // larger than it held before.
    record->data.assign(data, data + size);
    record->width = static_cast<int>(width);
    record->height = static_cast<int>(height);
    record->type = type;
    record->capture_time_us = capture_time_us;
    record->rotation = rotation;
    record->mirror = mirror;
    queue_.push_back(std::move(record));
  }
  frame_ready_.notify_one();
  return 0;
}

void CustomVideoCapture::StartCapture() {
  // Any earlier thread must be joined first: assigning to a joinable std::thread ends the program.
  // Clearing stop_ before that join could also let the old thread miss its stop.
  StopCapture();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  set_running(true);
  delivery_thread_ = std::thread([this] { DeliveryThread(); });
}

// Works without a prior start, since joinable() is then false. It waits for a delivery in progress
// and must not be called on the delivery thread, which can't join itself.
void CustomVideoCapture::StopCapture() {
  {
    // Set under the lock so that the change can't fall between the waiting thread's check of stop_
    // and its sleep, which would lose the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  frame_ready_.notify_all();
  if (delivery_thread_.joinable())
    delivery_thread_.join();
  set_running(false);
}

std::unique_ptr<CustomVideoCapture::QueuedFrame>
CustomVideoCapture::TakeFrame() {
  std::unique_lock<std::mutex> lock(mutex_);
  frame_ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
  // A stop wins over waiting frames. They stay in the queue and are the first delivered after the
  // next StartCapture.
  if (stop_)
    return nullptr;
  std::unique_ptr<QueuedFrame> frame = std::move(queue_.front());
  queue_.pop_front();
  return frame;
}

void CustomVideoCapture::Recycle(std::unique_ptr<QueuedFrame> frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Keeps at most kMaxQueuedFrames spares; a record beyond that is freed with the parameter.
  if (spare_.size() < kMaxQueuedFrames)
    spare_.push_back(std::move(frame));
}

void CustomVideoCapture::DeliveryThread() {
  pthread_setname_np(pthread_self(), "ZVCustomVideo");
  // The loop ends when TakeFrame returns null for a stop. Deliver runs without the lock, so pushes
  // go on during a conversion, and the record is recycled even if that conversion failed.
  while (std::unique_ptr<QueuedFrame> frame = TakeFrame()) {
    Deliver(*frame);
    Recycle(std::move(frame));
  }
}

void CustomVideoCapture::Deliver(const QueuedFrame& frame) {
  const int width = frame.width;
  const int height = frame.height;
  rtc::scoped_refptr<webrtc::I420Buffer> i420 =
      webrtc::I420Buffer::Create(width, height);
  const uint8_t* src = frame.data.data();
  int result = 0;
  switch (frame.type) {
    case kI420: {
      const int chroma_width = (width + 1) / 2;
      const int chroma_height = (height + 1) / 2;
      // The planes follow each other without gaps: for 5x3, U starts at byte 15 and V at 21,
      // ending at 27 as ExpectedSize requires. PushVideoFrame's limit of 16384 per side keeps
      // these int products in range.
      const uint8_t* src_u = src + width * height;
      const uint8_t* src_v = src_u + chroma_width * chroma_height;
      result = libyuv::I420Copy(src, width, src_u, chroma_width, src_v,
                                chroma_width, i420->MutableDataY(),
                                i420->StrideY(), i420->MutableDataU(),
                                i420->StrideU(), i420->MutableDataV(),
                                i420->StrideV(), width, height);
      break;
    }
    case kRGB24:
      result = libyuv::RGB24ToI420(src, width * 3, i420->MutableDataY(),
                                   i420->StrideY(), i420->MutableDataU(),
                                   i420->StrideU(), i420->MutableDataV(),
                                   i420->StrideV(), width, height);
      break;
    case kYUY2:
      // The source stride counts whole macropixels, so a row 5 pixels wide is 12 bytes long.
      result = libyuv::YUY2ToI420(
          src, ((width + 1) / 2) * 4, i420->MutableDataY(), i420->StrideY(),
          i420->MutableDataU(), i420->StrideU(), i420->MutableDataV(),
          i420->StrideV(), width, height);
      break;
  }
  // A failed conversion costs this one frame; the thread carries on with the next.
  if (result != 0) {
    RTC_LOG(LS_WARNING) << "CustomVideoCapture conversion of type "
                        << frame.type << " failed: " << result;
    return;
  }
  // The processing settings are read at delivery, so a change also applies to frames already
  // queued.
  VideoFrameOps::Buffer processed =
      VideoFrameOps::Process(i420, GetFrameProcessing());
  DeliverFrame(webrtc::VideoFrame::Builder()
                   .set_video_frame_buffer(processed)
                   .set_timestamp_us(frame.capture_time_us)
                   .set_rotation(webrtc::kVideoRotation_0)
                   .build());
}

}  // namespace zelvo
