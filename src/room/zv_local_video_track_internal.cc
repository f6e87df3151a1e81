/*
 * Applies the local video operations to the capturer in the track's record and reports them as
 * telemetry. Play also makes the preview renderer, which the record owns and the capturer draws to
 * through a raw pointer, so the two must be unhooked before the renderer goes. SEI takes another
 * path, through the room, and its calls are counted per window instead of being reported one by
 * one. Operations that find no capturer or room are still reported or counted.
 */
#include "src/room/zv_local_video_track_internal.h"

#include "src/common/render_interface.h"
#include "src/common/video_capture_interface.h"
#include "src/room/render_mode.h"
#include "src/room/room_manager.h"
#include "src/room/track_api_report.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::ZVLocalVideoTrackInternal::";

// Modes that change the preview; any other mode leaves the renderer as it
// is.
bool IsPreviewMode(int mode) {
  return mode == kRenderModeGpu || mode == kRenderModeCpu ||
         mode == kRenderModeNone;
}

}  // namespace

ZVLocalVideoTrackInternal::ZVLocalVideoTrackInternal(RoomManager* room_manager)
    : ZVLocalTrackInternal(room_manager) {}

ZVLocalVideoTrackInternal::~ZVLocalVideoTrackInternal() {
  ZVTrackInfo* info = GetTrackInfo();
  if (info->capturer) {
    // The capturer may outlive this track, so both raw pointers it was given are taken back here.
    info->capturer->SetVideoFrameCallback(nullptr, kFrameTargetPreview);
    info->capturer->SetVideoFrameListener(info->user_id, info->track_id,
                                          nullptr);
  }
  // The parameters come from the record, which the base class still holds while this destructor
  // body runs.
  FlushCallWindow(&sei_window_, "SendSEI", LocalTrackParams(this));
}

void ZVLocalVideoTrackInternal::SetVideoFrameListener(
    ZVVideoFrameListener* listener) {
  ZVTrackInfo* info = GetTrackInfo();
  // Without a capturer the listener is not kept for later.
  if (info->capturer)
    info->capturer->SetVideoFrameListener(info->user_id, info->track_id,
                                          listener);
  Json::Value params = LocalTrackParams(this);
  params["valid_listener"] = listener != nullptr;
  ReportTrackApi(std::string(kClass) + "SetVideoFrameListener", params);
}

void ZVLocalVideoTrackInternal::Play(const ZVVideoRenderSetting& setting) {
  const int mode = setting.render_mode;
  ZVTrackInfo* info = GetTrackInfo();
  RoomManager* room = room_manager();
  // Without a room or factory no renderer can be made, but one that already exists still gets the
  // new setting below.
  std::shared_ptr<MediaFactoryInterface> factory =
      room ? room->GetMediaFactory() : nullptr;
  // The first Play with mode 0 equals the initial last_render_mode_, so the missing renderer is
  // what triggers creation. A second Play with mode 0 keeps that renderer, and one with mode 1
  // replaces it.
  if (IsPreviewMode(mode) && (!info->renderer || mode != last_render_mode_) &&
      factory) {
    // The replaced renderer lives until the capturer has let go of it: a
    // frame being drawn meanwhile finishes on a live object.
    rtc::scoped_refptr<RenderInterface> replaced = info->renderer;
    info->renderer = CreateRendererForMode(factory.get(), mode);
    if (info->capturer) {
      info->capturer->SetVideoFrameCallback(info->renderer.get(),
                                            kFrameTargetPreview);
      last_render_mode_ = mode;
    }
  }
  // Outside the block above, so that a new window or setting takes effect even when the mode stays
  // the same.
  if (info->renderer)
    info->renderer->SetRenderWindow(setting);
  ReportTrackApi(std::string(kClass) + "Play", LocalTrackParams(this));
}

void ZVLocalVideoTrackInternal::SendSEI(const std::string& content,
                                        const std::string& uuid,
                                        int repeat_count) {
  // The room is given the local id, not the track id that the frame listener gets.
  if (RoomManager* room = room_manager())
    room->SendSEI(GetTrackInfo()->local_id, content, uuid, repeat_count);
  CountCallInWindow(&sei_window_, std::string(kClass) + "SendSEI",
                    [this] { return LocalTrackParams(this); });
}

void ZVLocalVideoTrackInternal::StartCrop(int x, int y, int width, int height) {
  if (VideoCaptureInterface* capturer = GetTrackInfo()->capturer.get())
    capturer->StartCrop(x, y, width, height);
  // The report carries the requested rectangle, whether or not a capturer took it.
  Json::Value params = LocalTrackParams(this);
  params["crop_x"] = static_cast<Json::UInt>(x);
  params["crop_y"] = static_cast<Json::UInt>(y);
  params["crop_width"] = width;
  params["crop_height"] = height;
  ReportTrackApi(std::string(kClass) + "StartCrop", params);
}

void ZVLocalVideoTrackInternal::StopCrop() {
  if (VideoCaptureInterface* capturer = GetTrackInfo()->capturer.get())
    capturer->StopCrop();
  ReportTrackApi(std::string(kClass) + "StopCrop", LocalTrackParams(this));
}

void ZVLocalVideoTrackInternal::StartScale(int width, int height) {
  if (VideoCaptureInterface* capturer = GetTrackInfo()->capturer.get())
    capturer->StartScale(width, height);
  Json::Value params = LocalTrackParams(this);
  params["dst_width"] = width;
  params["dst_height"] = height;
  ReportTrackApi(std::string(kClass) + "StartScale", params);
}

void ZVLocalVideoTrackInternal::StopScale() {
  if (VideoCaptureInterface* capturer = GetTrackInfo()->capturer.get())
    capturer->StopScale();
  ReportTrackApi(std::string(kClass) + "StopScale", LocalTrackParams(this));
}

}  // namespace zelvo
