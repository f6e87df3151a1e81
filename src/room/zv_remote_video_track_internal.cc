#include "src/room/zv_remote_video_track_internal.h"

#include <memory>
#include <mutex>
#include <string>

#include "src/common/render_interface.h"
#include "src/room/render_mode.h"
#include "src/room/room_manager.h"
#include "src/rtc/video_sink.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {

ZVRemoteVideoTrackInternal::ZVRemoteVideoTrackInternal(
    RoomManager* room_manager)
    : ZVRemoteTrackInternal(room_manager) {}

ZVRemoteVideoTrackInternal::~ZVRemoteVideoTrackInternal() {
  ClearApplicationHooks();
}

void ZVRemoteVideoTrackInternal::ClearApplicationHooks() {
  ZVRemoteTrackInternal::ClearApplicationHooks();
  SetVideoFrameListener(nullptr);
  ZVTrackInfo* info = GetTrackInfo();
  std::shared_ptr<VideoSink> sink;
  std::string track_id;
  {
    std::lock_guard<std::mutex> lock(shared_fields_mutex());
    info->render_callback = nullptr;
    sink = std::static_pointer_cast<VideoSink>(info->video_sink);
    track_id = info->track_id;
  }
  // Returns once a frame being drawn has finished with the renderer.
  if (sink)
    sink->SetRenderCallback(track_id, nullptr);
}

void ZVRemoteVideoTrackInternal::SetVideoFrameListener(
    ZVVideoFrameListener* listener) {
  std::shared_ptr<VideoSink> sink;
  std::string user_id;
  std::string track_id;
  {
    std::lock_guard<std::mutex> lock(shared_fields_mutex());
    ZVTrackInfo* info = GetTrackInfo();
    info->video_frame_listener = listener;
    sink = std::static_pointer_cast<VideoSink>(info->video_sink);
    user_id = info->user_id;
    track_id = info->track_id;
  }
  // A subscribed track's sink takes the listener at once.
  if (sink)
    sink->SetFrameListener(user_id, track_id, listener);
}

void ZVRemoteVideoTrackInternal::Play(const ZVVideoRenderSetting& setting) {
  const int mode = setting.render_mode;
  ZVTrackInfo* info = GetTrackInfo();
  std::mutex& fields = shared_fields_mutex();
  // Play runs on the application's thread, the only writer of the renderer.
  rtc::scoped_refptr<RenderInterface> renderer;
  {
    std::lock_guard<std::mutex> lock(fields);
    renderer = info->renderer;
  }
  // Released only after the sink has let go of it, so that a frame being
  // drawn when Play replaces the renderer finishes on a live object.
  rtc::scoped_refptr<RenderInterface> replaced;
  RoomManager* room = room_manager();
  // The factory is made with the room's peer-connection objects.
  std::shared_ptr<MediaFactoryInterface> factory =
      room ? room->GetMediaFactory() : nullptr;
  if (factory) {
    if (!renderer || mode != last_render_mode_) {
      replaced = renderer;
      renderer = CreateRendererForMode(factory.get(), mode);
    }
    std::shared_ptr<VideoSink> sink;
    std::string track_id;
    {
      std::lock_guard<std::mutex> lock(fields);
      info->renderer = renderer;
      info->render_callback = renderer.get();
      sink = std::static_pointer_cast<VideoSink>(info->video_sink);
      track_id = info->track_id;
    }
    if (sink)
      sink->SetRenderCallback(track_id, renderer.get());
    last_render_mode_ = mode;
  }
  if (renderer)
    renderer->SetRenderWindow(setting);
}

bool ZVRemoteVideoTrackInternal::IsMultiProfileEnabled() {
  return GetTrackInfo()->multi_stream;
}

void ZVRemoteVideoTrackInternal::SetProfile(ZVTrackProfile profile) {
  if (RoomManager* room = room_manager())
    room->SetSubscribeProfile(GetTrackInfo(), profile);
}

}  // namespace zelvo
