/*
 * Manages the lifetime of track records: copying, cloning, and a teardown whose order matters.
 * Destruction detaches the sinks from the kit tracks first, then releases the handles one by one.
 * The heap helpers pair up: what CloneTrackInfo creates is freed by DeleteTrackInfo, singly or
 * through ClearTrackInfoList.
 */
#include "src/common/zv_track_info.h"

#include "api/media_stream_interface.h"
#include "src/common/render_interface.h"
#include "src/common/video_capture_interface.h"

namespace zelvo {

ZVTrackInfo::ZVTrackInfo() = default;

// Copies every member, including the full statistics and layer_stats, unlike CloneTrackInfo.
ZVTrackInfo::ZVTrackInfo(const ZVTrackInfo& other) = default;

ZVTrackInfo& ZVTrackInfo::operator=(const ZVTrackInfo& other) = default;

ZVTrackInfo::~ZVTrackInfo() {
  if (audio_track && audio_sink)
    audio_track->RemoveSink(audio_sink.get());
  if (video_track && video_sink)
    video_track->RemoveSink(video_sink.get());
  // The capturer goes before the video source: it delivers into the source.
  audio_track = nullptr;
  // Each sink is released after its track. Implicit destruction runs in reverse declaration order
  // and would drop the sinks first, hence the explicit steps.
  audio_sink.reset();
  video_track = nullptr;
  video_sink.reset();
  capturer = nullptr;
  renderer = nullptr;
  video_source = nullptr;
  audio_source = nullptr;
}

// Copies field by field, so a field added to ZVTrackInfo keeps its default in clones until it is
// also copied here.
ZVTrackInfo* CloneTrackInfo(const ZVTrackInfo* source) {
  ZVTrackInfo* clone = new ZVTrackInfo();
  // Even a null source yields a record that has to be freed; its source_type is -1 and its handles
  // are null.
  if (!source)
    return clone;
  clone->track_id = source->track_id;
  clone->local_id = source->local_id;
  clone->user_id = source->user_id;
  clone->kind = source->kind;
  clone->tag = source->tag;
  clone->ssrcs = source->ssrcs;
  clone->rtp_params = source->rtp_params;
  clone->master = source->master;
  clone->muted = source->muted;
  clone->source_type = source->source_type;
  clone->encode_width = source->encode_width;
  clone->encode_height = source->encode_height;
  clone->encode_frame_rate = source->encode_frame_rate;
  clone->encode_bitrate_kbps = source->encode_bitrate_kbps;
  clone->capture_width = source->capture_width;
  clone->capture_height = source->capture_height;
  clone->capture_frame_rate = source->capture_frame_rate;
  clone->sample_rate = source->sample_rate;
  clone->channel_count = source->channel_count;
  clone->bits_per_sample = source->bits_per_sample;
  clone->audio_bitrate_kbps = source->audio_bitrate_kbps;
  clone->side = source->side;
  clone->state = source->state;
  clone->stats.video_profile = source->stats.video_profile;
  clone->connected = source->connected;
  clone->multi_stream = source->multi_stream;
  clone->destroyed = source->destroyed;
  clone->result_reported = source->result_reported;
  // These four are plain addresses: the clone calls the same objects and does not keep them alive.
  clone->info_changed_listener = source->info_changed_listener;
  clone->render_callback = source->render_callback;
  clone->audio_frame_listener = source->audio_frame_listener;
  clone->video_frame_listener = source->video_frame_listener;
  clone->video_source = source->video_source;
  clone->audio_source = source->audio_source;
  clone->video_track = source->video_track;
  clone->audio_track = source->audio_track;
  clone->video_sink = source->video_sink;
  clone->audio_sink = source->audio_sink;
  clone->capturer = source->capturer;
  clone->renderer = source->renderer;
  return clone;
}

void DeleteTrackInfo(ZVTrackInfo* record) {
  delete record;
}

// Each record may appear only once in the list, since a repeated pointer would be freed twice. The
// final clear() removes the dangling pointers from the caller's own list.
void ClearTrackInfoList(std::list<ZVTrackInfo*>& list) {
  for (ZVTrackInfo* record : list)
    DeleteTrackInfo(record);
  list.clear();
}

}  // namespace zelvo
