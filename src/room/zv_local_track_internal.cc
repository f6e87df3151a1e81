#include "src/room/zv_local_track_internal.h"

#include "api/media_stream_interface.h"
#include "src/room/room_manager.h"
#include "src/room/track_api_report.h"

namespace zelvo {

ZVLocalTrackInternal::ZVLocalTrackInternal(RoomManager* room_manager)
    : ZVTrackInternal(room_manager) {}

ZVLocalTrackInternal::~ZVLocalTrackInternal() = default;

void ZVLocalTrackInternal::SetMuted(bool muted) {
  ZVTrackInfo* info = GetTrackInfo();
  if (info->kind == "video" && info->video_track)
    info->video_track->set_enabled(!muted);
  else if (info->kind == "audio" && info->audio_track)
    info->audio_track->set_enabled(!muted);
  // The publish answer that names this track sends its mute under the same
  // lock: a change racing the answer goes out after the answer's frame, or
  // finds no id and leaves the answer to send what it set.
  std::lock_guard<std::mutex> signal(mute_signal_mutex());
  std::string track_id;
  {
    std::lock_guard<std::mutex> lock(shared_fields_mutex());
    info->muted = muted;
    track_id = info->track_id;
  }
  if (RoomManager* room = room_manager())
    room->SendMuteSignal(track_id, muted);
  Json::Value params = LocalTrackParams(this);
  params["muted"] = muted;
  ReportTrackApi("zelvo::ZVLocalTrackInternal::SetMuted", params);
}

}  // namespace zelvo
