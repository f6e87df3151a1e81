/*
 * Drives the merged live stream through the client: ticking the check box starts the stream and
 * sends a first layout, and later member changes add or remove single entries under the same
 * stream id. Layout entries are built from the current configuration and the host's tracks. Remote
 * entries are also remembered in remote_layout_, which is where SetMergeMember looks for them.
 * OnMergeCheck tests the client before calling the helpers, which use it without a check of their
 * own.
 */
#include "demo/core/merge_controller.h"

namespace zvdemo {
namespace {

using zelvo::ZVTranscodingLiveStreamingTrack;

// An entry carries no media kind, so its size decides: 0 x 0 is audio, both sides nonzero is
// video, and 0 x 90 is neither. Remote video therefore needs a nonzero configured size to be found
// as video.
bool IsAudioEntry(const ZVTranscodingLiveStreamingTrack& entry) {
  return entry.width == 0 && entry.height == 0;
}

bool IsVideoEntry(const ZVTranscodingLiveStreamingTrack& entry) {
  return entry.width != 0 && entry.height != 0;
}

// Reads the id through the pointer at once, so callers must pass a track that is not null.
ZVTranscodingLiveStreamingTrack Entry(zelvo::ZVTrack* track,
                                      int x,
                                      int y,
                                      int z,
                                      int width,
                                      int height,
                                      int stretch_mode,
                                      bool support_sei) {
  ZVTranscodingLiveStreamingTrack entry;
  entry.track_id = track->GetTrackID();
  entry.x = x;
  entry.y = y;
  entry.z = z;
  entry.width = width;
  entry.height = height;
  entry.stretch_mode = stretch_mode;
  entry.support_sei = support_sei;
  return entry;
}

// Audio, and video that is not placed, take no room in the picture.
ZVTranscodingLiveStreamingTrack AudioEntry(zelvo::ZVTrack* track) {
  return Entry(track, 0, 0, 0, 0, 0, -1, false);
}

}  // namespace

MergeController::MergeController(DemoWindowHost* host,
                                 const MergeStreamingConfig& config)
    : host_(host), config_(config) {}

void MergeController::OnMergeCheck(bool checked) {
  zelvo::ZVRTCClient* client = host_->client();
  if (!client)
    return;
  if (!checked) {
    merging_ = false;
    ToggleMergeStreaming(false);
    return;
  }
  // Must come before the layout call, because it sets the stream_id_ that the layout is sent
  // under.
  ToggleMergeStreaming(true);
  merging_ = true;
  client->SetTranscodingLiveStreamingTracks(stream_id_, InitialLayout());
}

void MergeController::SetMergeConfig(const MergeStreamingConfig& config) {
  // Only stores the values; a running stream is not told. Local entries built later use them,
  // while remembered remote entries keep the geometry of the start that made them.
  config_ = config;
}

void MergeController::SetMergeMember(Member member, bool included) {
  zelvo::ZVRTCClient* client = host_->client();
  if (!merging_ || !client)
    return;
  std::list<ZVTranscodingLiveStreamingTrack> entries;
  switch (member) {
    case Member::kLocalAudio:
      if (zelvo::ZVTrack* microphone = host_->microphone_track())
        entries.push_back(AudioEntry(microphone));
      break;
    case Member::kLocalVideo:
      if (zelvo::ZVTrack* camera = host_->camera_track())
        entries.push_back(LocalVideoEntry(camera));
      break;
    case Member::kRemoteAudio:
    case Member::kRemoteVideo:
      // The search stops at the first entry of the wanted kind: with audio A, video A and audio B
      // remembered, kRemoteVideo picks video A. The inner break leaves only the loop.
      for (const ZVTranscodingLiveStreamingTrack& entry : remote_layout_) {
        if (member == Member::kRemoteAudio ? IsAudioEntry(entry)
                                           : IsVideoEntry(entry)) {
          entries.push_back(entry);
          break;
        }
      }
      break;
  }
  // Reached when the local track is absent or no matching remote entry was remembered; the client
  // is then not called.
  if (entries.empty())
    return;
  if (included)
    client->SetTranscodingLiveStreamingTracks(stream_id_, entries);
  else
    client->RemoveTranscodingLiveStreamingTracks(stream_id_, entries);
}

void MergeController::ToggleMergeStreaming(bool start) {
  zelvo::ZVTranscodingLiveStreamingConfig stream;
  // Derived afresh from the room name on start and stop alike: room "abc" gives "abc_merge".
  stream.stream_id = host_->room_name() + "_merge";
  stream.publish_url = config_.publish_url;
  stream.merge_background = {config_.background_url, config_.background_x,
                             config_.background_y, config_.background_width,
                             config_.background_height};
  stream.watermarks.push_back({config_.watermark_url, config_.watermark_x,
                               config_.watermark_y, config_.watermark_width,
                               config_.watermark_height});
  stream.width = config_.width;
  stream.height = config_.height;
  stream.fps = config_.fps;
  stream.bitrate = config_.bitrate;
  stream.min_bitrate = config_.min_bitrate;
  stream.max_bitrate = config_.max_bitrate;
  stream.hold_last_frame = config_.hold_last_frame;
  stream.stretch_mode = config_.stretch_mode;
  stream_id_ = stream.stream_id;
  if (start)
    host_->client()->StartLiveStreaming(stream);
  else
    host_->client()->StopLiveStreaming(stream);
}

std::list<ZVTranscodingLiveStreamingTrack> MergeController::InitialLayout() {
  std::list<ZVTranscodingLiveStreamingTrack> layout;
  // The microphone and camera are listed whenever their tracks exist; the configuration only
  // decides whether the camera gets a place in the picture.
  if (zelvo::ZVTrack* microphone = host_->microphone_track())
    layout.push_back(AudioEntry(microphone));
  if (zelvo::ZVTrack* camera = host_->camera_track())
    layout.push_back(LocalVideoEntry(camera));
  // A copy: the client refills its list on the next call.
  const std::list<zelvo::ZVRemoteUser> users =
      host_->client()->GetRemoteUsers();
  for (const zelvo::ZVRemoteUser& user : users) {
    // empty() must be tested before front(), which is undefined on an empty list. A kind switched
    // off here is not remembered either, so SetMergeMember can find it only if an earlier start
    // recorded it.
    if (config_.remote_audio && !user.audio_tracks.empty() &&
        user.audio_tracks.front()) {
      layout.push_back(AudioEntry(user.audio_tracks.front()));
      remote_layout_.push_back(layout.back());
    }
    if (config_.remote_video && !user.video_tracks.empty() &&
        user.video_tracks.front()) {
      layout.push_back(RemoteVideoEntry(user.video_tracks.front()));
      remote_layout_.push_back(layout.back());
    }
  }
  return layout;
}

ZVTranscodingLiveStreamingTrack MergeController::LocalVideoEntry(
    zelvo::ZVTrack* track) {
  // An unplaced camera still goes in by its track id, with size 0 x 0, so it stays part of the
  // stream's track list without covering anything.
  if (!config_.local_video)
    return AudioEntry(track);
  return Entry(track, config_.local_x, config_.local_y, 1, config_.local_width,
               config_.local_height, EntryStretchMode(), true);
}

ZVTranscodingLiveStreamingTrack MergeController::RemoteVideoEntry(
    zelvo::ZVTrack* track) {
  // Every remote video gets the same configured rectangle and depth, and unlike the placed camera
  // it does not ask for SEI support.
  return Entry(track, config_.remote_x, config_.remote_y, 1,
               config_.remote_width, config_.remote_height, EntryStretchMode(),
               false);
}

}  // namespace zvdemo
