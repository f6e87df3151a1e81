/*
 * Connects a remote audio track's listener, volume and level to the sink and kit track in its
 * record. Each method copies what it needs under the shared-fields lock and calls out after
 * releasing it, so the lock is not held during those calls and the copied references keep their
 * objects alive.
 */
#include "src/room/zv_remote_audio_track_internal.h"

#include <memory>
#include <mutex>
#include <string>

#include "api/media_stream_interface.h"
#include "src/rtc/audio_sink.h"

namespace zelvo {

ZVRemoteAudioTrackInternal::ZVRemoteAudioTrackInternal(
    RoomManager* room_manager)
    : ZVRemoteTrackInternal(room_manager) {}

ZVRemoteAudioTrackInternal::~ZVRemoteAudioTrackInternal() {
  // In a destructor this resolves to the version of this class, not to that of a derived one.
  ClearApplicationHooks();
}

void ZVRemoteAudioTrackInternal::ClearApplicationHooks() {
  ZVRemoteTrackInternal::ClearApplicationHooks();
  // Clears the record as well as the sink, so a sink made later finds no stale listener.
  SetAudioFrameListener(nullptr);
}

void ZVRemoteAudioTrackInternal::SetAudioFrameListener(
    ZVAudioFrameListener* listener) {
  std::shared_ptr<AudioSink> sink;
  std::string user_id;
  std::string track_id;
  {
    std::lock_guard<std::mutex> lock(shared_fields_mutex());
    ZVTrackInfo* info = GetTrackInfo();
    info->audio_frame_listener = listener;
    // The cast is unchecked: the record's audio_sink must hold an AudioSink.
    sink = std::static_pointer_cast<AudioSink>(info->audio_sink);
    user_id = info->user_id;
    track_id = info->track_id;
  }
  if (sink)
    sink->SetFrameListener(user_id, track_id, listener);
}

void ZVRemoteAudioTrackInternal::SetVolume(double volume) {
  rtc::scoped_refptr<webrtc::AudioTrackInterface> track;
  {
    std::lock_guard<std::mutex> lock(shared_fields_mutex());
    track = GetTrackInfo()->audio_track;
  }
  // Without a kit track or a source the volume is not stored for later.
  if (track && track->GetSource())
    track->GetSource()->SetVolume(volume);
}

float ZVRemoteAudioTrackInternal::GetVolumeLevel() {
  std::shared_ptr<AudioSink> sink;
  {
    std::lock_guard<std::mutex> lock(shared_fields_mutex());
    sink = std::static_pointer_cast<AudioSink>(GetTrackInfo()->audio_sink);
  }
  return sink ? sink->GetVolumeLevel() : 0.0f;
}

}  // namespace zelvo
