/*
 * Opens a camera module on a private thread, passes its frames through the shared processing and
 * delivers them, optionally with a decoded JPEG in place of the camera's picture. StartCapture and
 * StopCapture drive the module with blocking calls to that thread, while OnCameraFrame runs for
 * each arriving frame. PushImage meets the frame path in the fields under picture_mutex_: the
 * frame path records the size and rotation last seen, and PushImage scales its picture to that
 * size. A picture can therefore be set only after a first frame has arrived.
 */
#include "src/sdk/linux/media/camera_capture.h"

#include <cstdio>
#include <vector>

#include "api/video/i420_buffer.h"
#include "libyuv/scale.h"
#include "modules/video_capture/jpeg_decoder.h"
#include "modules/video_capture/video_capture_factory.h"
#include "rtc_base/logging.h"
#include "src/sdk/linux/media/video_frame_ops.h"

namespace zelvo {

namespace {

// The whole file, or empty when it cannot be read.
std::vector<uint8_t> ReadFile(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path, "rb");
  if (!file)
    return bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    RTC_LOG(LS_INFO) << "CameraCapture::PushImage jpeg_file_len: " << size;
    // ftell gives -1 on failure and 0 for an empty file; both leave `bytes` empty, which PushImage
    // takes as nothing to show.
    if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(size));
      // A short read discards everything, so the decoder is never given a truncated file.
      if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        bytes.clear();
    }
  }
  std::fclose(file);
  return bytes;
}

}  // namespace

CameraCapture::Backend CameraCapture::Backend::V4l2() {
  Backend backend;
  backend.create_module = [](const char* unique_id) {
    return webrtc::VideoCaptureFactory::Create(unique_id);
  };
  // CreateDeviceInfo returns a raw owning pointer; the wrapper makes StartCapture's local variable
  // free it on each way out.
  backend.create_device_info = [] {
    return std::unique_ptr<webrtc::VideoCaptureModule::DeviceInfo>(
        webrtc::VideoCaptureFactory::CreateDeviceInfo());
  };
  return backend;
}

CameraCapture::CameraCapture(const std::string& id, Backend backend)
    : VideoCaptureInterface(id),
      backend_(std::move(backend)),
      camera_thread_(rtc::Thread::Create()) {
  camera_thread_->SetName("ZVCameraThread", this);
  camera_thread_->Start();
}

// The order matters: the module stops, then its callback is removed and its reference dropped, and
// only then does the thread end, because both earlier steps are run on it. CloseModule is also
// called when nothing is running and does nothing without a module.
CameraCapture::~CameraCapture() {
  if (running()) {
    camera_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
      if (module_)
        module_->StopCapture();
    });
    set_running(false);
  }
  camera_thread_->Invoke<void>(RTC_FROM_HERE, [this] { CloseModule(); });
  camera_thread_->Stop();
}

// Only stores the values; a capture already running keeps its own until the next StartCapture.
void CameraCapture::SetCaptureConfig(const CameraCaptureSettings& settings) {
  settings_ = settings;
}

void CameraCapture::ReportBusy() {
  if (ZVCameraEventListener* listener = camera_event_listener())
    listener->OnCameraError(kCameraBusy, "camera is busy");
}

void CameraCapture::CloseModule() {
  if (!module_)
    return;
  // The callback goes first, since the module holds a plain pointer to module_sink_ and dropping
  // this reference need not be what destroys the module.
  module_->DeRegisterCaptureDataCallback();
  module_ = nullptr;
}

void CameraCapture::StartCapture() {
  RTC_LOG(LS_INFO) << "CameraCapture::StartCapture";
  if (running()) {
    RTC_LOG(LS_WARNING) << "CameraCapture::StartCapture camera is running";
    ReportBusy();
    return;
  }
  std::unique_ptr<webrtc::VideoCaptureModule::DeviceInfo> info =
      backend_.create_device_info();
  const std::string device_id = settings_.device_id;
  // Capturing locals by reference works because Invoke blocks until the lambda has returned. A
  // module left from before is closed first, so at most one is held.
  const bool opened = camera_thread_->Invoke<bool>(RTC_FROM_HERE, [&] {
    CloseModule();
    module_ = backend_.create_module(device_id.c_str());
    return module_ != nullptr;
  });
  if (!opened) {
    ReportBusy();
    return;
  }
  const int32_t result = camera_thread_->Invoke<int32_t>(RTC_FROM_HERE, [&] {
    module_->RegisterCaptureDataCallback(&module_sink_);
    // Capability 0 gives the interlace flag; the rest is what was asked.
    capability_ = webrtc::VideoCaptureCapability();
    // Without a device list the capability keeps its defaults, and the requested size, rate and
    // type are filled in either way.
    if (info)
      info->GetCapability(module_->CurrentDeviceName(), 0, capability_);
    capability_.width = settings_.width;
    capability_.height = settings_.height;
    capability_.maxFPS = settings_.max_fps;
    capability_.videoType =
        static_cast<webrtc::VideoType>(settings_.video_type);
    return module_->StartCapture(capability_);
  });
  if (result == 0) {
    set_running(true);
    return;
  }
  // running() is still false here, so StopCapture skips the module's own stop and just closes it.
  // A later StartCapture then begins anew.
  ReportBusy();
  StopCapture();
}

void CameraCapture::StopCapture() {
  if (running()) {
    camera_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
      if (module_)
        module_->StopCapture();
    });
    set_running(false);
  }
  camera_thread_->Invoke<void>(RTC_FROM_HERE, [this] { CloseModule(); });
}

void CameraCapture::ModuleSink::OnFrame(const webrtc::VideoFrame& frame) {
  capture_->OnCameraFrame(frame);
}

void CameraCapture::OnCameraFrame(const webrtc::VideoFrame& frame) {
  VideoFrameOps::Buffer working = frame.video_frame_buffer()->ToI420();
  if (!working)
    return;
  {
    // The lock covers only the bookkeeping. `working` takes its own reference to the replacement,
    // so PushImage may swap or switch off the picture while this frame is still being processed.
    std::lock_guard<std::mutex> lock(picture_mutex_);
    last_width_ = frame.width();
    last_height_ = frame.height();
    last_rotation_ = frame.rotation();
    if (replacement_on_ && replacement_)
      working = replacement_;
  }
  const VideoFrameOps::Buffer processed =
      VideoFrameOps::Process(working, GetFrameProcessing());
  // The size after processing overrides the one recorded above: when a 1280x720 frame leaves as
  // 640x360, 640x360 is what a following PushImage scales its picture to.
  if (processed->width() != working->width() ||
      processed->height() != working->height()) {
    std::lock_guard<std::mutex> lock(picture_mutex_);
    last_width_ = processed->width();
    last_height_ = processed->height();
  }
  // The copy keeps the camera frame's rotation and capture time; just the pixels and the RTP
  // timestamp are replaced.
  webrtc::VideoFrame outgoing(frame);
  outgoing.set_video_frame_buffer(processed);
  outgoing.set_timestamp(0);
  DeliverFrame(outgoing);
}

void CameraCapture::PushImage(const char* image_file, int type) {
  int last_width = 0;
  int last_height = 0;
  webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
  {
    // The replacement is switched off before anything can fail, so each early return below leaves
    // the camera's own picture showing. Size and rotation are copied under the same lock to get
    // values that belong together.
    std::lock_guard<std::mutex> lock(picture_mutex_);
    replacement_on_ = false;
    last_width = last_width_;
    last_height = last_height_;
    rotation = last_rotation_;
  }
  if (!image_file)
    return;
  RTC_LOG(LS_INFO) << "CameraCapture::PushImage file name is: " << image_file
                   << "type: " << type;
  // Both are zero until a first frame has arrived. Stopping doesn't reset them, so the size from
  // an earlier capture still counts.
  if (last_width == 0 || last_height == 0) {
    RTC_LOG(LS_WARNING) << "CameraCapture::PushImage , capture failed!";
    return;
  }
  // Reading, decoding and scaling run without the lock, so a large file doesn't hold up the
  // capture thread.
  const std::vector<uint8_t> jpeg = ReadFile(image_file);
  if (jpeg.empty())
    return;

  webrtc::JpegDecoder decoder;
  webrtc::JpegDecoder::Header header;
  rtc::scoped_refptr<webrtc::I420Buffer> picture;
  int result = 0;
  const webrtc::JpegDecoder::Outcome status = decoder.Decode(
      jpeg.data(), jpeg.size(), rotation, &picture, &header, &result);
  RTC_LOG(LS_INFO) << "CameraCapture::ZVJpeg2yuv , w: " << header.width
                   << "h: " << header.height
                   << "subsample: " << header.subsampling
                   << "color: " << header.colorspace;
  switch (status) {
    case webrtc::JpegDecoder::Outcome::kOk:
      break;
    case webrtc::JpegDecoder::Outcome::kBadHeader:
      RTC_LOG(LS_WARNING) << "CameraCapture::PushImage , ZVJpeg2yuv failed, "
                             "ret: -1";
      return;
    case webrtc::JpegDecoder::Outcome::kBadData:
      RTC_LOG(LS_WARNING) << "CameraCapture::ZVJpeg2yuv , compress to jpeg "
                             "failed:"
                          << decoder.LastError();
      RTC_LOG(LS_WARNING) << "CameraCapture::PushImage , ZVJpeg2yuv failed, "
                             "ret: "
                          << result;
      return;
    case webrtc::JpegDecoder::Outcome::kUnsupportedSubsampling:
    case webrtc::JpegDecoder::Outcome::kConversionFailed:
      RTC_LOG(LS_WARNING) << "CameraCapture::PushImage , ConvertToI420 "
                             "failed, yuvType: "
                          << header.subsampling << " ret:" << result;
      return;
  }

  // A fresh buffer is needed for each picture, because the capture thread may still be reading the
  // previous one through its own reference.
  rtc::scoped_refptr<webrtc::I420Buffer> replacement =
      webrtc::I420Buffer::Create(last_width, last_height);
  result = libyuv::I420Scale(
      picture->DataY(), picture->StrideY(), picture->DataU(),
      picture->StrideU(), picture->DataV(), picture->StrideV(),
      picture->width(), picture->height(), replacement->MutableDataY(),
      replacement->StrideY(), replacement->MutableDataU(),
      replacement->StrideU(), replacement->MutableDataV(),
      replacement->StrideV(), last_width, last_height, libyuv::kFilterBilinear);
  std::lock_guard<std::mutex> lock(picture_mutex_);
  replacement_ = replacement;
  // After a failed scaling the switch stays off, so the buffer just stored isn't shown.
  if (result != 0) {
    RTC_LOG(LS_WARNING) << "CameraCapture::PushImage , I420Scale failed, ret: "
                        << result;
    return;
  }
  // Takes effect with the next camera frame and lasts until PushImage is called again; stopping
  // and restarting the capture doesn't clear it.
  replacement_on_ = true;
}

}  // namespace zelvo
