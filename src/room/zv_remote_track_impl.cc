/*
 * Serves remote video and audio tracks from the record held by their internal: the getters read
 * it, and the frame-listener and renderer calls store into it and then tell the attached sink.
 * Frame listeners, renderer and sink pointers are accessed under the internal's shared-fields
 * mutex. The sink itself is called after the lock is dropped, through a shared pointer copied
 * while it was held. With no sink attached yet, the value stays in the record for one made later.
 * Both destructors take the application's hooks out again.
 */
#include "src/room/zv_remote_track_impl.h"

#include <mutex>

#include "api/media_stream_interface.h"
#include "src/room/room_manager.h"
#include "src/rtc/audio_sink.h"
#include "src/rtc/video_sink.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {
namespace {

// State 3 is the same value that the client's remote statistics getters select as subscribed.
bool IsSubscribedRecord(const ZVTrackInfo& info) {
  return info.state == 3;
}

// Render mode 0 draws with the GPU renderer, 1 with the CPU one; any other
// mode asks for no renderer (type 0), which stops rendering.
int RenderTypeOf(int render_mode) {
  switch (render_mode) {
    case 0:
      return MediaFactoryInterface::kRenderGpu;
    case 1:
      return MediaFactoryInterface::kRenderCpu;
    default:
      return 0;
  }
}

}  // namespace

// `internal` must not be null: the destructor and the record getters dereference it without a
// check.
ZVRemoteVideoTrackImpl::ZVRemoteVideoTrackImpl(
    std::shared_ptr<ZVTrackInternal> internal)
    : internal_(std::move(internal)) {}

ZVRemoteVideoTrackImpl::~ZVRemoteVideoTrackImpl() {
  // The sink may outlive this object with the record: it must call the
  // application's listener and renderer no more.
  SetVideoFrameListener(nullptr);
  ZVTrackInfo* info = internal_->GetTrackInfo();
  std::shared_ptr<VideoSink> sink;
  {
    std::lock_guard<std::mutex> lock(internal_->shared_fields_mutex());
    // Cleared in the record as well as in the sink, so that a sink attached from now on finds no
    // renderer to copy.
    info->render_callback = nullptr;
    sink = std::static_pointer_cast<VideoSink>(info->video_sink);
  }
  if (sink)
    sink->SetRenderCallback(info->track_id, nullptr);
  info->info_changed_listener = nullptr;
}

// Returns a reference to the record's own string, not a copy: a caller that needs the id beyond
// the record's life has to copy it.
const std::string& ZVRemoteVideoTrackImpl::GetTrackID() {
  return internal_->GetTrackInfo()->track_id;
}
const std::string& ZVRemoteVideoTrackImpl::GetUserID() {
  return internal_->GetTrackInfo()->user_id;
}
const std::string& ZVRemoteVideoTrackImpl::GetTag() {
  return internal_->GetTrackInfo()->tag;
}
bool ZVRemoteVideoTrackImpl::IsAudio() {
  return false;
}
bool ZVRemoteVideoTrackImpl::IsVideo() {
  return true;
}
bool ZVRemoteVideoTrackImpl::IsMuted() {
  return internal_->GetTrackInfo()->muted;
}
void ZVRemoteVideoTrackImpl::SetTrackInfoChangedListener(
    ZVTrackInfoChangedListener* listener) {
  internal_->GetTrackInfo()->info_changed_listener = listener;
}
bool ZVRemoteVideoTrackImpl::IsSubscribed() {
  return IsSubscribedRecord(*internal_->GetTrackInfo());
}
void ZVRemoteVideoTrackImpl::SetVideoFrameListener(
    ZVVideoFrameListener* listener) {
  std::shared_ptr<VideoSink> sink;
  {
    // One lock hold covers both the store and the read of the sink. A sink stored under this mutex
    // is therefore either seen here or arrives after the listener is already in the record.
    std::lock_guard<std::mutex> lock(internal_->shared_fields_mutex());
    ZVTrackInfo* info = internal_->GetTrackInfo();
    info->video_frame_listener = listener;
    sink = std::static_pointer_cast<VideoSink>(info->video_sink);
  }
  // A subscribed track's sink takes the listener at once.
  const ZVTrackInfo* info = internal_->GetTrackInfo();
  if (sink)
    sink->SetFrameListener(info->user_id, info->track_id, listener);
}
void ZVRemoteVideoTrackImpl::Play(const ZVVideoRenderSetting& setting) {
  const int mode = setting.render_mode;
  ZVTrackInfo* info = internal_->GetTrackInfo();
  std::mutex& fields = internal_->shared_fields_mutex();
  // Play runs on the application's thread, the only writer of the renderer.
  rtc::scoped_refptr<RenderInterface> renderer;
  {
    // Takes a reference of its own, so the renderer stays alive for the whole call whatever
    // happens to the record.
    std::lock_guard<std::mutex> lock(fields);
    renderer = info->renderer;
  }
  // Released only after the sink has let go of it, so that a frame being
  // drawn when Play replaces the renderer finishes on a live object.
  rtc::scoped_refptr<RenderInterface> replaced;
  RoomManager* room = internal_->room_manager();
  // The factory is made with the room's peer-connection objects.
  std::shared_ptr<MediaFactoryInterface> factory =
      room ? room->GetMediaFactory() : nullptr;
  if (factory) {
    // A renderer is kept while the mode stays the same: modes 0, 0, 1 make one on the first call,
    // reuse it on the second and replace it on the third. While there is none, each call asks the
    // factory again, even for an unchanged mode.
    if (!renderer || mode != last_render_mode_) {
      replaced = renderer;
      // Emptied first because the factory answers through this pointer: if it makes nothing, the
      // old renderer must not look like the new one.
      renderer = nullptr;
      factory->CreateRender(&renderer, RenderTypeOf(mode));
    }
    std::shared_ptr<VideoSink> sink;
    std::string track_id;
    {
      std::lock_guard<std::mutex> lock(fields);
      // The record's reference keeps the object behind the raw callback pointer alive, so the two
      // change together under the lock.
      info->renderer = renderer;
      info->render_callback = renderer.get();
      sink = std::static_pointer_cast<VideoSink>(info->video_sink);
      track_id = info->track_id;
    }
    if (sink)
      sink->SetRenderCallback(track_id, renderer.get());
    // Noted only when a factory was there. A Play that comes too early leaves the mode as it was.
    last_render_mode_ = mode;
  }
  // Also reached without a factory: a renderer already in the record still gets the new window
  // setting.
  if (renderer)
    renderer->SetRenderWindow(setting);
}
bool ZVRemoteVideoTrackImpl::IsMultiProfileEnabled() {
  return internal_->GetTrackInfo()->multi_stream;
}
void ZVRemoteVideoTrackImpl::SetProfile(ZVTrackProfile profile) {
  // Without a room manager the request is dropped and not kept for later.
  if (RoomManager* room = internal_->room_manager())
    room->SetSubscribeProfile(internal_->GetTrackInfo(), profile);
}

ZVRemoteAudioTrackImpl::ZVRemoteAudioTrackImpl(
    std::shared_ptr<ZVTrackInternal> internal)
    : internal_(std::move(internal)) {}

ZVRemoteAudioTrackImpl::~ZVRemoteAudioTrackImpl() {
  // Clears the listener in the record and in an attached sink, so a sink that lives on has nothing
  // of the application's to call.
  SetAudioFrameListener(nullptr);
  internal_->GetTrackInfo()->info_changed_listener = nullptr;
}

const std::string& ZVRemoteAudioTrackImpl::GetTrackID() {
  return internal_->GetTrackInfo()->track_id;
}
const std::string& ZVRemoteAudioTrackImpl::GetUserID() {
  return internal_->GetTrackInfo()->user_id;
}
const std::string& ZVRemoteAudioTrackImpl::GetTag() {
  return internal_->GetTrackInfo()->tag;
}
bool ZVRemoteAudioTrackImpl::IsAudio() {
  return true;
}
bool ZVRemoteAudioTrackImpl::IsVideo() {
  return false;
}
bool ZVRemoteAudioTrackImpl::IsMuted() {
  return internal_->GetTrackInfo()->muted;
}
void ZVRemoteAudioTrackImpl::SetTrackInfoChangedListener(
    ZVTrackInfoChangedListener* listener) {
  internal_->GetTrackInfo()->info_changed_listener = listener;
}
bool ZVRemoteAudioTrackImpl::IsSubscribed() {
  return IsSubscribedRecord(*internal_->GetTrackInfo());
}
void ZVRemoteAudioTrackImpl::SetAudioFrameListener(
    ZVAudioFrameListener* listener) {
  std::shared_ptr<AudioSink> sink;
  {
    // As for video, the listener is stored and the sink read in one lock hold, and the sink is
    // called after it.
    std::lock_guard<std::mutex> lock(internal_->shared_fields_mutex());
    ZVTrackInfo* info = internal_->GetTrackInfo();
    info->audio_frame_listener = listener;
    sink = std::static_pointer_cast<AudioSink>(info->audio_sink);
  }
  const ZVTrackInfo* info = internal_->GetTrackInfo();
  if (sink)
    sink->SetFrameListener(info->user_id, info->track_id, listener);
}
void ZVRemoteAudioTrackImpl::SetVolume(double volume) {
  const ZVTrackInfo* info = internal_->GetTrackInfo();
  // Does nothing until the record has an audio track with a source. The volume is not stored here,
  // so a value set too early is not applied later.
  if (info->audio_track && info->audio_track->GetSource())
    info->audio_track->GetSource()->SetVolume(volume);
}
float ZVRemoteAudioTrackImpl::GetVolumeLevel() {
  std::shared_ptr<AudioSink> sink;
  {
    // The copied pointer keeps the sink alive while its level is read outside the lock; without a
    // sink the level is 0.
    std::lock_guard<std::mutex> lock(internal_->shared_fields_mutex());
    sink = std::static_pointer_cast<AudioSink>(
        internal_->GetTrackInfo()->audio_sink);
  }
  return sink ? sink->GetVolumeLevel() : 0.0f;
}

}  // namespace zelvo
