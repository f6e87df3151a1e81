// Local tracks, their feeders and the remote render windows.
#include <algorithm>

#include "demo/core/demo_controller.h"
#include "demo/core/demo_texts.h"
#include "demo/core/media_files.h"
#include "demo/core/render_layout.h"

namespace zvdemo {
namespace {

using TrackKind = DemoController::TrackKind;

// What the check box code needs to know about one track kind: the control ids in the view and the
// status texts that OnTrackCheck shows after publishing and unpublishing.
struct KindControls {
  int check;
  int preview;  // 0 for audio
  const char* publish_text;
  const char* unpublish_text;
};

KindControls ControlsOf(TrackKind kind) {
  switch (kind) {
    case TrackKind::kCamera:
      return {kCheckCamera, kPreviewCamera, "发布摄像头", "取消发布摄像头"};
    case TrackKind::kScreen:
      return {kCheckScreen, kPreviewScreen, "发布屏幕分享", "取消发布屏幕分享"};
    case TrackKind::kCustomVideo:
      return {kCheckCustomVideo, kPreviewCustomVideo, "发布外部视频导入",
              "取消发布视频外部导入"};
    case TrackKind::kMicrophone:
      return {kCheckMicrophone, 0, "发布麦克风", "取消发布麦克风"};
    case TrackKind::kCustomAudio:
      return {kCheckCustomAudio, 0, "发布外部音频导入", "取消发布音频外部导入"};
  }
  // Reached only by a value outside the enum; the result then has zero ids and null texts.
  return {};
}

// What a second create call has to make room for: the track of the same
// kind, and for audio first the other audio-source track.
std::vector<TrackKind> ReplacedBy(TrackKind kind) {
  switch (kind) {
    case TrackKind::kMicrophone:
      return {TrackKind::kCustomAudio, TrackKind::kMicrophone};
    case TrackKind::kCustomAudio:
      return {TrackKind::kMicrophone, TrackKind::kCustomAudio};
    // A video kind makes room only for itself, so creating a screen track never costs the user the
    // camera track.
    default:
      return {kind};
  }
}

// The frame rate is the same 30 for all video kinds; only size and bitrate differ between callers.
zelvo::ZVVideoEncoderConfig Encoder(int width, int height, int bitrate) {
  zelvo::ZVVideoEncoderConfig config;
  config.width = width;
  config.height = height;
  config.frame_rate = 30;
  config.bitrate = bitrate;
  return config;
}

// Shared by local previews and remote windows. RemoveRenderWindow passes window 0 to detach a
// track from its window.
zelvo::ZVVideoRenderSetting RenderSetting(zelvo::ZVWindowHandle window,
                                          int rotation,
                                          int fill_mode,
                                          bool mirror) {
  zelvo::ZVVideoRenderSetting setting;
  setting.window = window;
  setting.render_mode = 0;
  setting.rotation = rotation;
  setting.fill_mode = fill_mode;
  setting.mirror = mirror;
  return setting;
}

}  // namespace

// Null has two meanings: the kind is an audio kind, or its video track does not exist. AdoptTrack
// relies on the first to tell audio from video.
zelvo::ZVLocalVideoTrack* DemoController::LocalVideoTrackOf(
    TrackKind kind) const {
  switch (kind) {
    case TrackKind::kCamera:
      return camera_;
    case TrackKind::kScreen:
      return screen_;
    case TrackKind::kCustomVideo:
      return custom_video_;
    default:
      return nullptr;
  }
}

zelvo::ZVLocalTrack* DemoController::LocalTrackOf(TrackKind kind) const {
  if (kind == TrackKind::kMicrophone)
    return microphone_;
  if (kind == TrackKind::kCustomAudio)
    return custom_audio_;
  return LocalVideoTrackOf(kind);
}

// Makes one attempt and records the new track in its field only if that succeeds. After a failure
// the field still holds the previous track, which CreateTrack needs in order to destroy it before
// trying again. source_id and size matter only to some kinds: the camera uses both, the screen
// uses the id alone, the others use neither.
zelvo::ZVLocalTrack* DemoController::MakeTrack(TrackKind kind,
                                               const std::string& source_id,
                                               CaptureSize size) {
  switch (kind) {
    case TrackKind::kCamera: {
      zelvo::ZVCameraVideoTrackConfig config;
      // Capture and encoder get the same size, so a picked size of 1280 x 720 is used for both.
      config.encoder_config = Encoder(size.width, size.height, 2000);
      config.capture_config.width = size.width;
      config.capture_config.height = size.height;
      config.capture_config.frame_rate = 30;
      config.id = source_id;
      config.tag = "camera";
      config.multi_profile_enabled = multi_profile_;
      zelvo::ZVCameraVideoTrack* track =
          sdk_->CreateCameraVideoTrack(config, this);
      if (track)
        camera_ = track;
      return track;
    }
    case TrackKind::kScreen: {
      zelvo::ZVScreenVideoTrackConfig config;
      config.encoder_config = Encoder(1920, 1080, 2000);
      config.id = source_id;
      config.tag = "screen";
      config.multi_profile_enabled = multi_profile_;
      config.window_graphics_capture_enabled =
          view_->IsChecked(kCheckWindowGraphics);
      zelvo::ZVScreenVideoTrack* track = sdk_->CreateScreenVideoTrack(config);
      if (track)
        screen_ = track;
      return track;
    }
    case TrackKind::kCustomVideo: {
      zelvo::ZVCustomVideoTrackConfig config;
      // The encoder size matches the frame size that StartFeeder passes with each pushed frame;
      // change the two together.
      config.encoder_config = Encoder(kYuvWidth, kYuvHeight, 300);
      config.tag = "external_video";
      config.multi_profile_enabled = multi_profile_;
      zelvo::ZVCustomVideoTrack* track = sdk_->CreateCustomVideoTrack(config);
      // Returns before the list below is touched, so a failed attempt does not file the current
      // track as replaced.
      if (!track)
        return nullptr;
      // Custom video tracks are not limited: the one this replaces stays
      // alive (and published) until the dialog ends.
      if (custom_video_)
        replaced_custom_videos_.push_back(custom_video_);
      custom_video_ = track;
      return track;
    }
    case TrackKind::kMicrophone: {
      zelvo::ZVMicrophoneAudioTrackConfig config;
      config.audio_quality.bitrate = 32;
      config.tag = "microphone";
      zelvo::ZVMicrophoneAudioTrack* track =
          sdk_->CreateMicrophoneAudioTrack(config);
      if (track)
        microphone_ = track;
      return track;
    }
    case TrackKind::kCustomAudio: {
      zelvo::ZVCustomAudioTrackConfig config;
      // The same three constants describe the samples that StartFeeder pushes, so the track's
      // format and the data agree.
      config.audio_quality.sample_rate = kPcmSampleRate;
      config.audio_quality.channel_count = kPcmChannels;
      config.audio_quality.bits_per_sample = kPcmBitsPerSample;
      config.audio_quality.bitrate = 32;
      config.tag = "external_audio";
      zelvo::ZVCustomAudioTrack* track = sdk_->CreateCustomAudioTrack(config);
      if (track)
        custom_audio_ = track;
      return track;
    }
  }
  return nullptr;
}

// Tries to create first and gives up existing tracks only if that fails, then tries exactly once
// more. For a microphone refused while a custom audio track exists, the custom track is destroyed
// with its feeder stopped, then any old microphone track, and MakeTrack runs again. If that fails
// too, the result is null and the replaced tracks are already gone.
zelvo::ZVLocalTrack* DemoController::CreateTrack(TrackKind kind,
                                                 const std::string& source_id,
                                                 CaptureSize size) {
  if (zelvo::ZVLocalTrack* made = MakeTrack(kind, source_id, size))
    return made;
  for (TrackKind replaced : ReplacedBy(kind))
    DestroyTrack(replaced);
  return MakeTrack(kind, source_id, size);
}

// Does nothing for a kind without a track, so CreateTrack may call it for every kind in its list.
// The order matters: the feeder stops first, then the list entry and the field are cleared, and
// the library destroys the track last, when neither refers to it any more.
void DemoController::DestroyTrack(TrackKind kind) {
  zelvo::ZVLocalTrack* track = LocalTrackOf(kind);
  if (!track)
    return;
  // A feeder pushes into its track until it has ended.
  if (kind == TrackKind::kCustomVideo)
    yuv_feeder_.Stop();
  else if (kind == TrackKind::kCustomAudio)
    pcm_feeder_.Stop();
  RemoveFromLocalList(track);
  switch (kind) {
    case TrackKind::kCamera:
      camera_ = nullptr;
      break;
    case TrackKind::kScreen:
      screen_ = nullptr;
      break;
    case TrackKind::kCustomVideo:
      custom_video_ = nullptr;
      break;
    case TrackKind::kMicrophone:
      microphone_ = nullptr;
      break;
    case TrackKind::kCustomAudio:
      custom_audio_ = nullptr;
      break;
  }
  sdk_->DestroyLocalTrack(track);
}

// Drops the list entry only; the track itself lives on. Removing a track that is not listed has no
// effect.
void DemoController::RemoveFromLocalList(zelvo::ZVLocalTrack* track) {
  local_tracks_.remove(track);
}

// Enters a new track in the caller's publish list and in local_tracks_, and starts the preview for
// video. It does not publish: the caller does that, and only inside a room. The track must not be
// null.
void DemoController::AdoptTrack(TrackKind kind,
                                zelvo::ZVLocalTrack* track,
                                std::list<zelvo::ZVLocalTrack*>* publish_list) {
  publish_list->push_back(track);
  local_tracks_.push_back(track);
  zelvo::ZVLocalVideoTrack* video = LocalVideoTrackOf(kind);
  // Audio kinds end here, so their preview id of 0 never reaches PreviewWindow.
  if (!video)
    return;
  video->Play(RenderSetting(view_->PreviewWindow(ControlsOf(kind).preview), 0,
                            1, false));
}

// Matches by the name shown in the combo box; of two cameras with the same name the first in
// cameras_ is taken. Without a match both outputs keep the values the caller gave them.
void DemoController::FindCamera(std::string* camera_id, CaptureSize* size) {
  const std::string name = view_->Text(kComboCamera);
  for (const auto& [id, info] : cameras_) {
    if (info.device_name == name) {
      *camera_id = id;
      *size = PickCameraCaptureSize(info.capabilities);
      return;
    }
  }
}

// Matches by window title, first hit wins. An empty result lets PublishSelectedTracks leave out
// the screen track when the chosen title is no longer in screens_.
std::optional<std::string> DemoController::FindScreen() {
  const std::string title = view_->Text(kComboScreen);
  for (const auto& [id, info] : screens_) {
    if (info.title == title)
      return id;
  }
  return std::nullopt;
}

// Setting the flag also asks the running feeder to stop; clearing it starts nothing but lets
// HandlePublished start the feeder later. Kinds without a feeder are ignored.
void DemoController::SetStop(TrackKind kind, bool stop) {
  if (kind == TrackKind::kCustomVideo) {
    yuv_stop_ = stop;
    if (stop)
      yuv_feeder_.RequestStop();
  } else if (kind == TrackKind::kCustomAudio) {
    pcm_stop_ = stop;
    if (stop)
      pcm_feeder_.RequestStop();
  }
}

// The track of the given kind must exist, as HandlePublished checks beforehand. Any kind but
// custom video takes the audio path.
void DemoController::StartFeeder(TrackKind kind) {
  const std::string prefix = options_.media_dir + "/";
  if (kind == TrackKind::kCustomVideo) {
    // The push callback keeps this pointer and does not read custom_video_ again. Giving the field
    // a new track therefore does not redirect a running feeder, and the old track has to outlive
    // it.
    zelvo::ZVCustomVideoTrack* track = custom_video_;
    yuv_feeder_.Start(
        prefix + kYuvFileName,
        [track](const uint8_t* data, size_t size, int64_t time_us) {
          track->PushVideoFrame(data, static_cast<uint32_t>(size), kYuvWidth,
                                kYuvHeight, static_cast<uint64_t>(time_us),
                                zelvo::kVideoTypeI420, 0, false);
        },
        [this] {
          // The flag and the view belong to the UI thread, hence the task. With the flag set,
          // later publishes do not try the missing file again until SetStop clears it.
          PostTask([this] {
            yuv_stop_ = true;
            view_->ShowNotice(texts::Format(texts::kYuvFileMissing,
                                            std::string(kYuvFileName)));
          });
        });
    return;
  }
  zelvo::ZVCustomAudioTrack* track = custom_audio_;
  pcm_feeder_.Start(
      prefix + kPcmFileName,
      [track](const uint8_t* data, size_t size, int64_t) {
        track->PushAudioFrame(data, static_cast<uint32_t>(size),
                              kPcmBitsPerSample, kPcmSampleRate, kPcmChannels);
      },
      [this] {
        PostTask([this] {
          pcm_stop_ = true;
          view_->ShowNotice(
              texts::Format(texts::kPcmFileMissing, std::string(kPcmFileName)));
        });
      });
}

// The flags are set before the feeders are stopped, so that a HandlePublished task still in the
// queue cannot start them again afterwards.
void DemoController::StopFeeders() {
  yuv_stop_ = true;
  pcm_stop_ = true;
  pcm_feeder_.Stop();
  yuv_feeder_.Stop();
}

// Creates a track for each checked box and publishes them together in one call. Outside a room the
// tracks are still created, listed and previewed, but not published. A track that cannot be
// created is left out and does not hold up the others.
void DemoController::PublishSelectedTracks() {
  if (!client_)
    return;
  std::list<zelvo::ZVLocalTrack*> publish;
  if (view_->IsChecked(kCheckCamera)) {
    if (view_->Text(kComboCamera).empty()) {
      view_->ShowNotice(texts::kNoCamera);
    } else {
      std::string camera_id;
      CaptureSize size;
      FindCamera(&camera_id, &size);
      if (zelvo::ZVLocalTrack* track =
              CreateTrack(TrackKind::kCamera, camera_id, size)) {
        AdoptTrack(TrackKind::kCamera, track, &publish);
      }
    }
  }
  if (view_->IsChecked(kCheckScreen)) {
    if (std::optional<std::string> screen_id = FindScreen()) {
      if (zelvo::ZVLocalTrack* track =
              CreateTrack(TrackKind::kScreen, *screen_id, {})) {
        AdoptTrack(TrackKind::kScreen, track, &publish);
      }
    }
  }
  if (view_->IsChecked(kCheckCustomVideo)) {
    // The flag has to be clear before the publish, because HandlePublished tests it when deciding
    // whether to start the feeder.
    SetStop(TrackKind::kCustomVideo, false);
    if (zelvo::ZVLocalTrack* track =
            CreateTrack(TrackKind::kCustomVideo, "", {})) {
      AdoptTrack(TrackKind::kCustomVideo, track, &publish);
    }
  } else {
    SetStop(TrackKind::kCustomVideo, true);
  }
  if (view_->IsChecked(kCheckMicrophone)) {
    // Only one audio source is used, and the microphone wins: with both boxes checked, this clears
    // the custom audio box, so the test below takes its else branch and sets the PCM stop flag.
    view_->SetChecked(kCheckCustomAudio, false);
    if (zelvo::ZVLocalTrack* track =
            CreateTrack(TrackKind::kMicrophone, "", {})) {
      AdoptTrack(TrackKind::kMicrophone, track, &publish);
    }
  }
  if (view_->IsChecked(kCheckCustomAudio)) {
    SetStop(TrackKind::kCustomAudio, false);
    view_->SetChecked(kCheckMicrophone, false);
    if (zelvo::ZVLocalTrack* track =
            CreateTrack(TrackKind::kCustomAudio, "", {})) {
      AdoptTrack(TrackKind::kCustomAudio, track, &publish);
    }
  } else {
    SetStop(TrackKind::kCustomAudio, true);
  }
  // An empty list is not sent, for instance when no box is checked or every create failed.
  if (!publish.empty() && in_room_)
    client_->Publish(publish, this);
}

// Handles one check box after the user has changed it, so the box already shows the wanted state:
// checked means create and publish, cleared means unpublish. Without a client nothing happens.
void DemoController::OnTrackCheck(TrackKind kind) {
  if (!client_)
    return;
  const KindControls controls = ControlsOf(kind);
  // Runs for both states of the microphone box. Custom audio gives way before the microphone track
  // is made, and the mute box starts out cleared.
  if (kind == TrackKind::kMicrophone) {
    view_->SetChecked(kCheckMuteAudio, false);
    SetStop(TrackKind::kCustomAudio, true);
    view_->SetChecked(kCheckCustomAudio, false);
  }
  if (view_->IsChecked(controls.check)) {
    std::string source_id;
    CaptureSize size;
    switch (kind) {
      case TrackKind::kCamera:
        if (view_->Text(kComboCamera).empty()) {
          view_->ShowNotice(texts::kNoCamera);
          return;
        }
        FindCamera(&source_id, &size);
        break;
      case TrackKind::kScreen:
        source_id = FindScreen().value_or("");
        break;
      case TrackKind::kCustomVideo:
        // As in PublishSelectedTracks, the flag is cleared ahead of Publish so that
        // HandlePublished may start the feeder.
        SetStop(TrackKind::kCustomVideo, false);
        break;
      case TrackKind::kCustomAudio:
        SetStop(TrackKind::kCustomAudio, false);
        view_->SetChecked(kCheckMicrophone, false);
        break;
      case TrackKind::kMicrophone:
        break;
    }
    zelvo::ZVLocalTrack* track = CreateTrack(kind, source_id, size);
    if (!track)
      return;
    std::list<zelvo::ZVLocalTrack*> publish;
    AdoptTrack(kind, track, &publish);
    // Before a room is entered the new track only gets its preview and its place in local_tracks_.
    if (in_room_) {
      client_->Publish(publish, this);
      view_->SetStatus(kPaneEvents, controls.publish_text);
    }
    return;
  }
  // Comes before the early return below, so the feeder is told to stop even when no local track is
  // listed.
  if (kind == TrackKind::kCustomVideo || kind == TrackKind::kCustomAudio)
    SetStop(kind, true);
  if (local_tracks_.empty())
    return;
  zelvo::ZVLocalTrack* track = LocalTrackOf(kind);
  const bool listed =
      track && std::find(local_tracks_.begin(), local_tracks_.end(), track) !=
                   local_tracks_.end();
  // Unpublishing needs a listed track with an id and a joined room. The track is not destroyed:
  // its field still points to it, and only the list entry goes. A second clearing of the box
  // therefore finds it unlisted and does not unpublish it again.
  if (listed && !track->GetTrackID().empty() && in_room_) {
    client_->UnPublish({track});
    view_->SetStatus(kPaneEvents, controls.unpublish_text);
    RemoveFromLocalList(track);
  }
  // The id is 0 for audio kinds, which have no preview to repaint.
  if (controls.preview)
    view_->RepaintPreview(controls.preview);
  if (kind == TrackKind::kCustomVideo)
    yuv_feeder_.Stop();
  else if (kind == TrackKind::kCustomAudio)
    pcm_feeder_.Stop();
}

// Applies to one audio track, the microphone if it exists and otherwise the custom one. With
// neither, the check box has no effect here.
void DemoController::OnMonitorCheck() {
  zelvo::ZVLocalAudioTrack* track = nullptr;
  if (microphone_)
    track = microphone_;
  else if (custom_audio_)
    track = custom_audio_;
  if (track)
    track->MixAudioWithSoundCard(view_->IsChecked(kCheckMonitor), 1.0f);
}

// Picks its track in the same order as OnMonitorCheck, so both boxes act on the same one.
void DemoController::OnMuteAudioCheck() {
  zelvo::ZVLocalAudioTrack* track = nullptr;
  if (microphone_)
    track = microphone_;
  else if (custom_audio_)
    track = custom_audio_;
  if (track)
    track->SetMuted(view_->IsChecked(kCheckMuteAudio));
}

// One check box drives the camera, screen and custom video tracks alike; those that do not exist
// are skipped.
void DemoController::OnMuteVideoCheck() {
  const bool muted = view_->IsChecked(kCheckMuteVideo);
  if (camera_)
    camera_->SetMuted(muted);
  if (screen_)
    screen_->SetMuted(muted);
  if (custom_video_)
    custom_video_->SetMuted(muted);
}

// Searches the video tracks first, then the audio tracks of all remote users. Null means that the
// id is unknown by now or that there is no client, and callers must expect it because their ids
// come from queued tasks.
zelvo::ZVRemoteTrack* DemoController::FindRemoteTrack(
    const std::string& track_id) {
  if (zelvo::ZVRemoteVideoTrack* video = FindRemoteVideoTrack(track_id))
    return video;
  if (!client_)
    return nullptr;
  const std::list<zelvo::ZVRemoteUser> users = client_->GetRemoteUsers();
  for (const zelvo::ZVRemoteUser& user : users) {
    for (zelvo::ZVRemoteAudioTrack* track : user.audio_tracks) {
      if (track && track->GetTrackID() == track_id)
        return track;
    }
  }
  return nullptr;
}

zelvo::ZVRemoteVideoTrack* DemoController::FindRemoteVideoTrack(
    const std::string& track_id) {
  if (!client_)
    return nullptr;
  // The loops run over a local list, but the track pointers in it still belong to the library.
  // They are used at once and not kept; what is stored in render_windows_ is the id.
  const std::list<zelvo::ZVRemoteUser> users = client_->GetRemoteUsers();
  for (const zelvo::ZVRemoteUser& user : users) {
    for (zelvo::ZVRemoteVideoTrack* track : user.video_tracks) {
      if (track && track->GetTrackID() == track_id)
        return track;
    }
  }
  return nullptr;
}

// Opens a window for a remote video track and plays the track in it. It gives up without a trace
// in render_windows_ if the track has gone or no window could be opened, so each entry there
// stands for a window that was opened.
void DemoController::AddRenderWindow(const std::string& track_id) {
  zelvo::ZVRemoteVideoTrack* track = FindRemoteVideoTrack(track_id);
  if (!track)
    return;
  // User "7" with track "a1" and tag "screen" gets the title "7_a1_screen".
  const std::string title =
      track->GetUserID() + "_" + track->GetTrackID() + "_" + track->GetTag();
  const zelvo::ZVWindowHandle window = view_->OpenRenderWindow(track_id, title);
  if (!window)
    return;
  view_->RestoreIfMinimized();
  track->Play(RenderSetting(window, 0, 1, false));
  // Stored before the layout call, which counts and places the entries of this map.
  render_windows_[track_id] = window;
  LayOutRenderWindows();
}

// Also closes the window when the track itself can no longer be found; only the detaching is
// skipped then. track_id is used again after the erase, so it must not be a reference to the key
// inside render_windows_.
void DemoController::RemoveRenderWindow(const std::string& track_id) {
  auto it = render_windows_.find(track_id);
  if (it == render_windows_.end())
    return;
  // The renderer lets go of the window before it closes.
  if (zelvo::ZVRemoteVideoTrack* track = FindRemoteVideoTrack(track_id))
    track->Play(RenderSetting(0, 0, 1, false));
  render_windows_.erase(it);
  view_->CloseRenderWindow(track_id);
}

void DemoController::ClearRenderWindows() {
  // Walks a copy of the ids, since each call erases an entry from the map and would invalidate a
  // loop over it.
  for (const std::string& id : render_window_ids())
    RemoveRenderWindow(id);
}

std::vector<std::string> DemoController::render_window_ids() const {
  std::vector<std::string> ids;
  for (const auto& entry : render_windows_)
    ids.push_back(entry.first);
  return ids;
}

// Rectangles are handed out in map order: with three windows, the first three entries of rects go
// to them in turn. LayoutRenderWindows must return at least as many rectangles as it was asked
// for, as the index is not checked.
void DemoController::LayOutRenderWindows() {
  const std::vector<WindowRect> rects = LayoutRenderWindows(
      view_->Frame(), static_cast<int>(render_windows_.size()));
  size_t i = 0;
  for (const auto& entry : render_windows_)
    view_->MoveRenderWindow(entry.first, rects[i++]);
}

// Calls Play again on the windows already open, with the new settings. A window whose track cannot
// be found stays open and is passed over.
void DemoController::ReplayRenderWindows(int rotation,
                                         int fill_mode,
                                         bool mirror) {
  for (const auto& [id, window] : render_windows_) {
    if (zelvo::ZVRemoteVideoTrack* track = FindRemoteVideoTrack(id))
      track->Play(RenderSetting(window, rotation, fill_mode, mirror));
  }
}

// This and the next two setters change one setting and pass the defaults of AddRenderWindow for
// the others: rotation 0, fill mode 1, no mirror. Nothing is stored, so a window opened later
// starts with those defaults.
void DemoController::SetRemoteRotation(int rotation) {
  ReplayRenderWindows(rotation, 1, false);
}

void DemoController::SetRemoteFillMode(int fill_mode) {
  ReplayRenderWindows(0, fill_mode, false);
}

void DemoController::SetRemoteMirror(bool mirror) {
  ReplayRenderWindows(0, 1, mirror);
}

}  // namespace zvdemo
