/*
 * Captures frames from a V4L2 camera and hands them to a sink as I420. StartCapture negotiates a
 * format and frame rate, maps and queues driver buffers, turns streaming on and starts a thread.
 * That thread runs CaptureLoop, which waits for a filled buffer, has DeliverBuffer convert and
 * deliver it, and queues the buffer again. StopCapture undoes this in reverse, joining the thread
 * before the memory it reads is unmapped. The format fields and the buffer list are set up before
 * the thread starts; the sink can change at any time and has its own mutex.
 */
#include "modules/video_capture/linux/video_capture_v4l2.h"

#include <errno.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "api/video/i420_buffer.h"
#include "libyuv/convert.h"
#include "libyuv/planar_functions.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

namespace {

constexpr int kBufferCount = 4;
constexpr int kWaitMs = 100;  // how soon the capture thread notices a stop

}  // namespace

// Order of preference after the caller's own choice. MJPEG comes last, as it is the one that needs
// a full decode for each frame.
const VideoType VideoCaptureModuleV4L2::kPreferredTypes[5] = {
    VideoType::kI420, VideoType::kYUY2, VideoType::kUYVY, VideoType::kNV12,
    VideoType::kMJPEG};

// Gives 0 for types that cannot be captured, which NegotiateFormat uses to ignore such a request.
uint32_t VideoCaptureModuleV4L2::PixelFormatOf(VideoType type) {
  switch (type) {
    case VideoType::kI420:
      return V4L2_PIX_FMT_YUV420;
    case VideoType::kYUY2:
      return V4L2_PIX_FMT_YUYV;
    case VideoType::kUYVY:
      return V4L2_PIX_FMT_UYVY;
    case VideoType::kNV12:
      return V4L2_PIX_FMT_NV12;
    case VideoType::kMJPEG:
      return V4L2_PIX_FMT_MJPEG;
    default:
      return 0;
  }
}

VideoType VideoCaptureModuleV4L2::VideoTypeOf(uint32_t pixel_format) {
  switch (pixel_format) {
    case V4L2_PIX_FMT_YUV420:
      return VideoType::kI420;
    case V4L2_PIX_FMT_YUYV:
      return VideoType::kYUY2;
    case V4L2_PIX_FMT_UYVY:
      return VideoType::kUYVY;
    case V4L2_PIX_FMT_NV12:
      return VideoType::kNV12;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return VideoType::kMJPEG;
    default:
      return VideoType::kUnknown;
  }
}

VideoCaptureModuleV4L2::VideoCaptureModuleV4L2(
    const std::string& unique_id,
    std::unique_ptr<V4l2Device> device)
    : unique_id_(unique_id), device_(std::move(device)) {}

VideoCaptureModuleV4L2::~VideoCaptureModuleV4L2() {
  // The thread uses this object, and destroying a std::thread that is still joinable would
  // terminate the process.
  StopCapture();
}

void VideoCaptureModuleV4L2::RegisterCaptureDataCallback(
    rtc::VideoSinkInterface<VideoFrame>* sink) {
  // DeliverBuffer holds this mutex while the sink runs, so replacing or removing a sink waits for
  // a frame in delivery, and the old sink gets none afterwards. For the same reason a sink must
  // not call either function from OnFrame, which would deadlock.
  std::lock_guard<std::mutex> lock(sink_mutex_);
  sink_ = sink;
}

void VideoCaptureModuleV4L2::DeRegisterCaptureDataCallback() {
  std::lock_guard<std::mutex> lock(sink_mutex_);
  sink_ = nullptr;
}

const char* VideoCaptureModuleV4L2::CurrentDeviceName() const {
  return unique_id_.c_str();
}

bool VideoCaptureModuleV4L2::CaptureStarted() {
  return started_;
}

int32_t VideoCaptureModuleV4L2::CaptureSettings(
    VideoCaptureCapability& settings) {
  settings = settings_;
  return 0;
}

// Tries the wanted type first, then the preferred ones, and keeps the first that the camera both
// lists and accepts. On success settings_ and bytes_per_line_ hold the driver's answer, which may
// differ from the request. Buffers of an earlier session must be gone, since drivers refuse a
// format change while buffers are allocated.
bool VideoCaptureModuleV4L2::NegotiateFormat(
    const VideoCaptureCapability& wanted) {
  // The formats the camera offers.
  std::vector<uint32_t> offered;
  for (uint32_t index = 0;; ++index) {
    v4l2_fmtdesc description = {};
    description.index = index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (device_->Ioctl(VIDIOC_ENUM_FMT, &description) != 0)
      break;
    offered.push_back(description.pixelformat);
  }
  std::vector<VideoType> order;
  if (PixelFormatOf(wanted.videoType) != 0)
    order.push_back(wanted.videoType);
  // The wanted type may now appear twice, which only means a second try if the first was refused:
  // wanting NV12 gives NV12, I420, YUY2, UYVY, NV12, MJPEG.
  for (VideoType type : kPreferredTypes)
    order.push_back(type);
  for (VideoType type : order) {
    const uint32_t pixel_format = PixelFormatOf(type);
    bool is_offered = false;
    for (uint32_t format : offered)
      is_offered |= format == pixel_format;
    if (!is_offered)
      continue;
    // Filled anew for each try, because the driver writes its answer into the same struct.
    v4l2_format format = {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = wanted.width;
    format.fmt.pix.height = wanted.height;
    format.fmt.pix.pixelformat = pixel_format;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver answers with the nearest size it can deliver.
    if (device_->Ioctl(VIDIOC_S_FMT, &format) != 0 ||
        format.fmt.pix.pixelformat != pixel_format) {
      // A driver may accept the call yet substitute another pixel format, which would make the
      // later conversion misread the data.
      continue;
    }
    settings_.width = format.fmt.pix.width;
    settings_.height = format.fmt.pix.height;
    settings_.videoType = type;
    settings_.interlaced = format.fmt.pix.field == V4L2_FIELD_INTERLACED;
    // Kept for ConvertPacked, as drivers may pad their rows.
    bytes_per_line_ = format.fmt.pix.bytesperline;
    RTC_LOG(LS_INFO) << "VideoCaptureModuleV4L2 " << unique_id_ << ": "
                     << settings_.width << "x" << settings_.height
                     << " video type " << static_cast<int>(type);
    return settings_.width > 0 && settings_.height > 0;
  }
  RTC_LOG(LS_ERROR) << "VideoCaptureModuleV4L2 " << unique_id_
                    << ": no pixel format we can convert";
  return false;
}

void VideoCaptureModuleV4L2::SetFrameRate(int frames_per_second) {
  // 0 stands for an unknown rate and remains if the driver does not report one.
  settings_.maxFPS = 0;
  v4l2_streamparm parameters = {};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (device_->Ioctl(VIDIOC_G_PARM, &parameters) != 0)
    return;
  // Drivers without V4L2_CAP_TIMEPERFRAME cannot change the rate, so their current one is just
  // read back.
  if (frames_per_second > 0 &&
      (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
    parameters.parm.capture.timeperframe.numerator = 1;
    parameters.parm.capture.timeperframe.denominator = frames_per_second;
    device_->Ioctl(VIDIOC_S_PARM, &parameters);
  }
  // The driver puts the period it really uses into the struct: a request for 30 that is answered
  // with 1/25 leaves maxFPS at 25.
  const v4l2_fract& period = parameters.parm.capture.timeperframe;
  if (period.numerator > 0)
    settings_.maxFPS = period.denominator / period.numerator;
}

// Requests, maps and queues the streaming buffers. A failure midway leaves those already mapped in
// buffers_, and StartCapture then calls UnmapBuffers to release them.
bool VideoCaptureModuleV4L2::MapBuffers() {
  v4l2_requestbuffers request = {};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (device_->Ioctl(VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
    RTC_LOG(LS_ERROR) << "VideoCaptureModuleV4L2: no streaming buffers";
    return false;
  }
  // The driver may grant more or fewer buffers than asked for, so its count rules.
  for (uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer = {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (device_->Ioctl(VIDIOC_QUERYBUF, &buffer) != 0)
      return false;
    MappedBuffer mapped;
    mapped.length = buffer.length;
    mapped.address = device_->Map(buffer.length, buffer.m.offset);
    if (mapped.address == MAP_FAILED)
      return false;
    // Stored in index order, so that a dequeued buffer's index finds its mapping. Storing before
    // the queue call means a failure there still gets unmapped.
    buffers_.push_back(mapped);
    if (device_->Ioctl(VIDIOC_QBUF, &buffer) != 0)
      return false;
  }
  return true;
}

void VideoCaptureModuleV4L2::UnmapBuffers() {
  // Unmapping goes first because a driver may refuse to free buffers that are still mapped.
  for (const MappedBuffer& buffer : buffers_)
    device_->Unmap(buffer.address, buffer.length);
  buffers_.clear();
  v4l2_requestbuffers release = {};
  // A request for zero buffers frees the ones allocated before.
  release.count = 0;
  release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  release.memory = V4L2_MEMORY_MMAP;
  device_->Ioctl(VIDIOC_REQBUFS, &release);
}

int32_t VideoCaptureModuleV4L2::StartCapture(
    const VideoCaptureCapability& capability) {
  // A running capture is kept if the request matches the negotiated size and type; the frame rate
  // is not compared. Anything else is a full stop and restart.
  if (started_) {
    if (capability.width == settings_.width &&
        capability.height == settings_.height &&
        capability.videoType == settings_.videoType) {
      return 0;
    }
    StopCapture();
  }
  if (!NegotiateFormat(capability)) {
    return -1;
  }
  SetFrameRate(capability.maxFPS);
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Buffers are queued before streaming starts, so the driver has somewhere to put the first
  // frame.
  if (!MapBuffers() || device_->Ioctl(VIDIOC_STREAMON, &type) != 0) {
    RTC_LOG(LS_ERROR) << "VideoCaptureModuleV4L2 " << unique_id_
                      << ": streaming does not start, errno " << errno;
    UnmapBuffers();
    return -1;
  }
  // Must be reset before the thread exists, or a restarted loop would see the earlier stop and end
  // at once.
  stop_ = false;
  started_ = true;
  capture_thread_ = std::thread([this] { CaptureLoop(); });
  return 0;
}

// Does nothing when not started, so repeated calls are harmless. It must not be called from the
// sink's OnFrame, which runs on the capture thread: that thread would be joining itself.
int32_t VideoCaptureModuleV4L2::StopCapture() {
  if (!started_)
    return 0;
  stop_ = true;
  // The wait is roughly at most one kWaitMs timeout plus the frame being handled. Only after the
  // join may the buffers go, since the loop reads their memory.
  if (capture_thread_.joinable())
    capture_thread_.join();
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  device_->Ioctl(VIDIOC_STREAMOFF, &type);
  UnmapBuffers();
  started_ = false;
  return 0;
}

void VideoCaptureModuleV4L2::CaptureLoop() {
  // Linux limits thread names to 15 characters plus the terminator; a longer one would be
  // rejected.
  pthread_setname_np(pthread_self(), "CaptureThread");
  while (!stop_) {
    const int ready = device_->WaitForFrame(kWaitMs);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      RTC_LOG(LS_ERROR) << "VideoCaptureModuleV4L2 " << unique_id_
                        << ": the camera went away";
      // The thread ends but stays joinable, so StopCapture is still needed to join it and release
      // the buffers.
      return;
    }
    // A timeout is no error; it brings the loop back to the stop_ check.
    if (ready == 0)
      continue;
    v4l2_buffer buffer = {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (device_->Ioctl(VIDIOC_DQBUF, &buffer) != 0) {
      // No buffer was ready after all, or a signal came in; neither ends the capture.
      if (errno == EAGAIN || errno == EINTR)
        continue;
      RTC_LOG(LS_ERROR) << "VideoCaptureModuleV4L2 " << unique_id_
                        << ": dequeue failed, errno " << errno;
      return;
    }
    // Frames the driver flags as damaged are not delivered, yet they still reach the queue call
    // below.
    if (buffer.index < buffers_.size() &&
        !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
      const MappedBuffer& mapped = buffers_[buffer.index];
      DeliverBuffer(static_cast<const uint8_t*>(mapped.address),
                    std::min<size_t>(buffer.bytesused, mapped.length));
    }
    // Queued only after delivery, when the pixels have been copied or decoded into a separate
    // picture and the driver may overwrite the memory. Skipping this for any dequeued buffer would
    // gradually starve the driver.
    device_->Ioctl(VIDIOC_QBUF, &buffer);
  }
}

// Converts one uncompressed frame to a new I420 buffer. Gives null for a buffer that is too short,
// a type not handled here or a libyuv failure.
rtc::scoped_refptr<I420Buffer> VideoCaptureModuleV4L2::ConvertPacked(
    const uint8_t* data,
    size_t size) const {
  const int width = settings_.width;
  const int height = settings_.height;
  // Rounded up so that an odd last row keeps its chroma: 5 rows have 3 chroma rows.
  const int chroma_height = (height + 1) / 2;
  // Rows are read at the driver's line length, which may exceed the width.
  const bool packed_422 = settings_.videoType == VideoType::kYUY2 ||
                          settings_.videoType == VideoType::kUYVY;
  // Packed 4:2:2 stores two pixels in 4 bytes, so a width of 5 needs 3 * 4 = 12 bytes. The minimum
  // also covers a driver that reports a line length of 0.
  const int minimum_stride = packed_422 ? ((width + 1) / 2) * 4 : width;
  const int stride = std::max<int>(bytes_per_line_, minimum_stride);
  const int chroma_stride = packed_422 ? 0 : (stride + 1) / 2;
  // For 640x480 without padding, YUY2 needs 1280 * 480 = 614400 bytes. NV12 needs 307200 + 640 *
  // 240 = 460800, and I420 the same from two planes of 320 * 240.
  size_t needed = static_cast<size_t>(stride) * height;
  if (settings_.videoType == VideoType::kI420)
    needed += 2 * static_cast<size_t>(chroma_stride) * chroma_height;
  else if (settings_.videoType == VideoType::kNV12)
    needed += static_cast<size_t>(stride) * chroma_height;
  // A short buffer (a driver's partial frame) would be read past its end.
  if (size < needed) {
    RTC_LOG(LS_WARNING) << "VideoCaptureModuleV4L2: short frame of " << size
                        << " bytes, " << needed << " expected";
    return nullptr;
  }
  rtc::scoped_refptr<I420Buffer> picture = I420Buffer::Create(width, height);
  uint8_t* y = picture->MutableDataY();
  uint8_t* u = picture->MutableDataU();
  uint8_t* v = picture->MutableDataV();
  const int sy = picture->StrideY();
  const int su = picture->StrideU();
  const int sv = picture->StrideV();
  // The chroma follows the last luma row, padding included. Packed formats have no such plane, and
  // their cases do not use this pointer.
  const uint8_t* chroma = data + static_cast<size_t>(stride) * height;
  int result = -1;
  switch (settings_.videoType) {
    case VideoType::kI420:
      // The V plane lies directly behind the U plane.
      result = libyuv::I420Copy(
          data, stride, chroma, chroma_stride,
          chroma + static_cast<size_t>(chroma_stride) * chroma_height,
          chroma_stride, y, sy, u, su, v, sv, width, height);
      break;
    case VideoType::kNV12:
      result = libyuv::NV12ToI420(data, stride, chroma, stride, y, sy, u, su, v,
                                  sv, width, height);
      break;
    case VideoType::kYUY2:
      result =
          libyuv::YUY2ToI420(data, stride, y, sy, u, su, v, sv, width, height);
      break;
    case VideoType::kUYVY:
      result =
          libyuv::UYVYToI420(data, stride, y, sy, u, su, v, sv, width, height);
      break;
    default:
      break;
  }
  return result == 0 ? picture : nullptr;
}

// Runs on the capture thread. A frame that cannot be converted is dropped and the capture goes on.
void VideoCaptureModuleV4L2::DeliverBuffer(const uint8_t* data, size_t size) {
  // Taken before the conversion, so that a slow decode does not shift the timestamp.
  const int64_t capture_time_us = rtc::TimeMicros();
  rtc::scoped_refptr<I420Buffer> picture;
  if (settings_.videoType == VideoType::kMJPEG) {
    JpegDecoder::Header header;
    int result = 0;
    // The picture takes its size from the JPEG header, not from settings_.
    if (jpeg_decoder_.Decode(data, size, kVideoRotation_0, &picture, &header,
                             &result) != JpegDecoder::Outcome::kOk) {
      RTC_LOG(LS_WARNING) << "VideoCaptureModuleV4L2: MJPEG frame of " << size
                          << " bytes does not decode";
      return;
    }
  } else {
    picture = ConvertPacked(data, size);
    if (!picture)
      return;
  }
  const VideoFrame frame = VideoFrame::Builder()
                               .set_video_frame_buffer(picture)
                               .set_timestamp_us(capture_time_us)
                               .set_rotation(kVideoRotation_0)
                               .build();
  // Locked only now, so that changing the sink never waits for a conversion, only for a delivery.
  std::lock_guard<std::mutex> lock(sink_mutex_);
  if (sink_)
    sink_->OnFrame(frame);
}

}  // namespace webrtc
