#include "src/qos/qos_track_json.h"

#include <string>

#include "src/common/common_helpers.h"
#include "src/common/zv_track_info.h"

namespace zelvo {

namespace {

constexpr int kSideSend = 1;

bool IsExactlyVideo(const std::string& kind) {
  return kind == "video";
}

Json::Value Unsigned(uint64_t value) {
  return Json::Value(static_cast<Json::UInt64>(value));
}

// Milliseconds of jitter-buffer delay per emitted sample or frame; `false`
// when nothing was emitted yet.
bool AverageJitterBufferDelayMs(double delay_s,
                                uint64_t emitted,
                                double* average_ms) {
  if (emitted == 0)
    return false;
  *average_ms = delay_s / static_cast<double>(emitted) * 1000.0;
  return true;
}

Json::Value VideoExtraStats(const ZVTrackStatistics& stats, bool send) {
  const ZVTrackStatistics::VideoCounters& video = stats.video;
  Json::Value extra(Json::objectValue);
  extra["framerate"] = video.frame_rate;
  extra["nack_count"] = Unsigned(stats.nack_count);
  extra["fir_count"] = Unsigned(stats.fir_count);
  extra["pli_count"] = Unsigned(stats.pli_count);
  extra["width"] = video.width;
  extra["height"] = video.height;
  if (send) {
    extra["encoder_name"] = stats.codec_name;
    extra["bytes_sent"] = Unsigned(stats.bytes_sent);
    extra["packets_sent"] = Unsigned(stats.packets_sent);
    extra["input_framerate"] = video.input_frame_rate;
    extra["frame_encoded"] = Unsigned(video.frames_encoded);
    if (video.frames_encoded != 0)
      extra["average_qp_sum"] = Unsigned(video.qp_sum / video.frames_encoded);
    extra["fec_pkts_sent"] = Unsigned(video.fec_packets_sent);
    extra["capture_dropped_frames"] = video.capture_dropped_frames;
    extra["encoder_dropped_frames"] = video.encoder_dropped_frames;
    extra["rate_limiter_dropped_frames"] = video.rate_limiter_dropped_frames;
    extra["encode_avg_ms"] = video.encode_avg_ms;
    return extra;
  }
  extra["decoder_name"] = stats.codec_name;
  extra["bytes_received"] = Unsigned(stats.bytes_received);
  extra["packets_received"] = Unsigned(stats.packets_received);
  extra["fec_pkts_received"] = Unsigned(video.fec_packets_received);
  extra["frame_decoded"] = Unsigned(video.frames_decoded);
  extra["decode_cost_ms"] = video.decode_cost_ms;
  extra["total_frame_duration"] = Unsigned(video.total_frame_duration_ms);
  extra["total_freezes_duration"] = Unsigned(video.total_freezes_duration_ms);
  double average_ms = 0;
  if (AverageJitterBufferDelayMs(video.jitter_buffer_delay_s,
                                 video.jitter_buffer_emitted, &average_ms))
    extra["average_jitter_buffer_delay"] = average_ms;
  return extra;
}

Json::Value AudioExtraStats(const ZVTrackStatistics& stats, bool send) {
  const ZVTrackStatistics::AudioCounters& audio = stats.audio;
  Json::Value extra(Json::objectValue);
  extra["track_audio_volume"] = audio.volume;
  if (send) {
    extra["bytes_sent"] = Unsigned(stats.bytes_sent);
    extra["packets_sent"] = Unsigned(stats.packets_sent);
    extra["audio_red_count"] = Unsigned(audio.red_count);
    return extra;
  }
  extra["bytes_received"] = Unsigned(stats.bytes_received);
  extra["packets_received"] = Unsigned(stats.packets_received);
  extra["total_samples_received"] = Unsigned(audio.total_samples_received);
  extra["total_samples_concealed"] = Unsigned(audio.samples_concealed);
  double average_ms = 0;
  if (AverageJitterBufferDelayMs(audio.jitter_buffer_delay_s,
                                 audio.jitter_buffer_emitted, &average_ms))
    extra["average_jitter_buffer_delay"] = average_ms;
  return extra;
}

}  // namespace

Json::Value LocalTrackToJson(const ZVTrackInfo& track) {
  Json::Value object(Json::objectValue);
  object["local_id"] = track.local_id;
  object["track_id"] = track.track_id;
  object["source_type"] = track.source_type;
  object["kind"] = track.kind;
  object["tag"] = track.tag;
  object["muted"] = track.muted;
  object["master"] = track.master;
  if (IsExactlyVideo(track.kind)) {
    object["kbps"] = track.encode_bitrate_kbps;
    object["encode_video_width"] = track.encode_width;
    object["encode_video_height"] = track.encode_height;
    object["multi_stream_enable"] = track.multi_stream;
  } else {
    object["kbps"] = track.audio_bitrate_kbps;
  }
  return object;
}

Json::Value SubscribedTrackToJson(const ZVTrackInfo& track) {
  Json::Value object(Json::objectValue);
  object["track_id"] = track.track_id;
  object["status"] = track.connected;
  if (IsExactlyVideo(track.kind))
    object["profile"] = track.stats.video_profile;
  object["kind"] = track.kind;
  return object;
}

Json::Value RemoteTrackToJson(const ZVTrackInfo& track) {
  Json::Value object(Json::objectValue);
  object["track_id"] = track.track_id;
  object["kind"] = track.kind;
  object["tag"] = track.tag;
  object["muted"] = track.muted;
  return object;
}

Json::Value TrackStatsToJson(const ZVTrackInfo& track,
                             const ZVTrackStatistics& stats) {
  const bool send = track.side == kSideSend;
  Json::Value object(Json::objectValue);
  object["user_id"] = track.user_id;
  object["track_id"] = track.track_id;
  object["kind"] = track.kind;
  object["rtt"] = static_cast<Json::Int64>(stats.rtt_ms);
  object["method"] = send ? "send" : "receive";
  object["bps"] = stats.bitrate_bps;
  object["packet_lost_rate"] =
      send ? stats.send_loss_rate : stats.receive_loss_rate;
  if (send)
    object["uplink_bw_bps"] = stats.available_outgoing_bitrate;
  object["extra_stats"] = IsVideoKind(track.kind)
                              ? VideoExtraStats(stats, send)
                              : AudioExtraStats(stats, send);
  return object;
}

Json::Value TrackListToJson(const std::list<ZVTrackInfo*>& tracks,
                            Json::Value (*to_json)(const ZVTrackInfo&)) {
  Json::Value array;
  for (const ZVTrackInfo* track : tracks) {
    if (track)
      array.append(to_json(*track));
  }
  return array;
}

}  // namespace zelvo
