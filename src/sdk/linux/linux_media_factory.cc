#include "src/sdk/linux/linux_media_factory.h"

#include <cstdlib>

#include "libyuv/planar_functions.h"
#include "libyuv/scale.h"
#include "rtc_base/logging.h"

namespace zelvo {
namespace {

rtc::scoped_refptr<webrtc::I420Buffer> NewBuffer(int width, int height) {
  return webrtc::I420Buffer::Create(width, height, width, (width + 1) / 2,
                                    (width + 1) / 2);
}

}  // namespace

void LinuxMediaFactory::CreateVideoCapture(
    rtc::scoped_refptr<VideoCaptureInterface>* capture,
    int source_type,
    const std::string& id) {
  // The camera, screen and pushed-frame capturers are added here as they
  // are built; until then no capturer is made for any type.
  RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory::CreateVideoCapture"
                    << " no capturer of type " << source_type << " for " << id;
  *capture = nullptr;
}

void LinuxMediaFactory::CreateRender(
    rtc::scoped_refptr<RenderInterface>* render,
    int render_type) {
  // The GPU and CPU renderers are added here as they are built.
  RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory::CreateRender"
                    << " no renderer of type " << render_type;
  *render = nullptr;
}

rtc::scoped_refptr<webrtc::I420BufferInterface> LinuxMediaFactory::CropFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source,
    int crop_x,
    int crop_y,
    int crop_width,
    int crop_height,
    int* ok) {
  const int height = std::abs(crop_height);
  if (crop_width <= 0 || height == 0 || crop_x < 0 || crop_y < 0 ||
      crop_x + crop_width > source->width() ||
      crop_y + height > source->height()) {
    RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory Failed to crop";
    *ok = 0;
    return source;
  }
  rtc::scoped_refptr<webrtc::I420Buffer> cropped =
      NewBuffer(crop_width, height);
  // Each plane is read with its own stride; a negative height flips.
  const uint8_t* y = source->DataY() + crop_y * source->StrideY() + crop_x;
  const uint8_t* u =
      source->DataU() + (crop_y / 2) * source->StrideU() + crop_x / 2;
  const uint8_t* v =
      source->DataV() + (crop_y / 2) * source->StrideV() + crop_x / 2;
  if (libyuv::I420Copy(y, source->StrideY(), u, source->StrideU(), v,
                       source->StrideV(), cropped->MutableDataY(),
                       cropped->StrideY(), cropped->MutableDataU(),
                       cropped->StrideU(), cropped->MutableDataV(),
                       cropped->StrideV(), crop_width, crop_height) < 0) {
    RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory Failed to crop";
    *ok = 0;
    return source;
  }
  *ok = 1;
  return cropped;
}

rtc::scoped_refptr<webrtc::I420BufferInterface> LinuxMediaFactory::ScaleFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source,
    int width,
    int height,
    int* ok) {
  if (width <= 0 || height <= 0) {
    RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory Failed to scale.";
    *ok = 0;
    return source;
  }
  rtc::scoped_refptr<webrtc::I420Buffer> scaled = NewBuffer(width, height);
  if (libyuv::I420Scale(source->DataY(), source->StrideY(), source->DataU(),
                        source->StrideU(), source->DataV(), source->StrideV(),
                        source->width(), std::abs(source->height()),
                        scaled->MutableDataY(), scaled->StrideY(),
                        scaled->MutableDataU(), scaled->StrideU(),
                        scaled->MutableDataV(), scaled->StrideV(), width,
                        height, libyuv::kFilterBilinear) < 0) {
    RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory Failed to scale.";
    *ok = 0;
    return source;
  }
  *ok = 1;
  return scaled;
}

rtc::scoped_refptr<webrtc::I420BufferInterface> LinuxMediaFactory::MirrorFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source) {
  rtc::scoped_refptr<webrtc::I420Buffer> mirrored =
      NewBuffer(source->width(), source->height());
  if (libyuv::I420Mirror(source->DataY(), source->StrideY(), source->DataU(),
                         source->StrideU(), source->DataV(), source->StrideV(),
                         mirrored->MutableDataY(), mirrored->StrideY(),
                         mirrored->MutableDataU(), mirrored->StrideU(),
                         mirrored->MutableDataV(), mirrored->StrideV(),
                         source->width(), source->height()) < 0) {
    RTC_LOG(LS_ERROR) << "zelvo::LinuxMediaFactory Failed to mirror.";
    return source;
  }
  return mirrored;
}

rtc::scoped_refptr<webrtc::I420BufferInterface>
LinuxMediaFactory::MirrorRenderFrame(
    const rtc::scoped_refptr<webrtc::I420BufferInterface>& source) {
  rtc::scoped_refptr<webrtc::I420Buffer> mirrored =
      NewBuffer(source->width(), source->height());
  libyuv::I420Mirror(source->DataY(), source->StrideY(), source->DataU(),
                     source->StrideU(), source->DataV(), source->StrideV(),
                     mirrored->MutableDataY(), mirrored->StrideY(),
                     mirrored->MutableDataU(), mirrored->StrideU(),
                     mirrored->MutableDataV(), mirrored->StrideV(),
                     source->width(), source->height());
  return mirrored;
}

}  // namespace zelvo
