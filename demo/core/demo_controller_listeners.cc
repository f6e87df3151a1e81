// The library's callbacks: each copies what it was given and posts the work
// to the UI thread; none touches the controller's state on its own thread.
#include "demo/core/demo_controller.h"
#include "demo/core/demo_texts.h"

namespace zvdemo {
namespace {

// Reads the ids out while the library's list is still at hand, so that a posted task carries
// strings and no track pointers. The tasks look the tracks up again by id on the UI thread and
// cope with one that has gone in the meantime. Null entries are dropped: a list of track a, null
// and track b gives two ids.
template <typename Track>
std::vector<std::string> TrackIds(const std::list<Track*>& tracks) {
  std::vector<std::string> ids;
  for (Track* track : tracks) {
    if (track)
      ids.push_back(track->GetTrackID());
  }
  return ids;
}

}  // namespace

void DemoController::OnConnectionStateChanged(
    zelvo::ZVConnectionState state,
    const zelvo::ZVConnectionDisconnectedInfo* info) {
  // The pointer is read before the callback returns, and the task owns its copy. A null info
  // becomes an empty optional, so HandleConnectionState can tell "no details" from details.
  std::optional<zelvo::ZVConnectionDisconnectedInfo> copy;
  if (info)
    copy = *info;
  PostTask([this, state, copy] { HandleConnectionState(state, copy); });
}

void DemoController::OnUserJoined(const std::string& user_id,
                                  const std::string& user_data) {
  PostTask(
      [this, user_id, user_data] { HandleUserJoined(user_id, user_data); });
}

void DemoController::OnUserLeft(const std::string& user_id) {
  PostTask([this, user_id] { HandleUserLeft(user_id); });
}

void DemoController::OnUserReconnecting(const std::string& user_id) {
  PostTask([this, user_id] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kUserReconnecting, user_id));
  });
}

void DemoController::OnUserReconnected(const std::string& user_id) {
  PostTask([this, user_id] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kUserReconnected, user_id));
  });
}

void DemoController::OnUserPublished(
    const std::string& user_id,
    const std::list<zelvo::ZVRemoteTrack*>& tracks) {
  // The init capture runs TrackIds here, on the calling thread, before the task is queued; inside
  // the lambda body it would read the list too late.
  PostTask([this, ids = TrackIds(tracks)] { HandleUserPublished(ids); });
}

void DemoController::OnUserUnpublished(
    const std::string& user_id,
    const std::list<zelvo::ZVRemoteTrack*>& tracks) {
  PostTask([this, ids = TrackIds(tracks)] {
    // Tested inside the task, not in the callback: in_room_ belongs to the UI thread and may
    // change while the task waits in the queue.
    if (!in_room_)
      return;
    // The ids may be those of audio tracks too. They need no filter, because RemoveRenderWindow
    // returns at once for an id that has no window.
    for (const std::string& id : ids)
      RemoveRenderWindow(id);
  });
}

void DemoController::OnSubscribed(
    const std::string& user_id,
    const std::list<zelvo::ZVRemoteAudioTrack*>& audio,
    const std::list<zelvo::ZVRemoteVideoTrack*>& video) {
  // Only video needs a window, so an audio-only subscription posts nothing. The test reads just
  // the argument and may therefore run on the calling thread.
  if (video.empty())
    return;
  PostTask([this, ids = TrackIds(video)] { HandleSubscribed(ids); });
}

void DemoController::OnMessageReceived(const zelvo::ZVCustomMessage& message) {
  PostTask([this, message] { HandleMessage(message); });
}

void DemoController::OnMediaRelayStateChanged(const std::string& relay_room,
                                              int state) {}

void DemoController::OnVideoDeviceStateChanged(zelvo::ZVVideoDeviceState state,
                                               const std::string& device) {
  if (state != zelvo::kVideoDeviceRemoved)
    return;
  PostTask([this, device] {
    view_->ShowNotice(texts::Format(texts::kVideoDeviceRemoved, device));
  });
}

void DemoController::OnAudioDeviceStateChanged(zelvo::ZVAudioDeviceState state,
                                               const std::string& device_id) {
  // Every state except active leads to the notice, unlike the video callback above, which reacts
  // to a single state.
  if (state == zelvo::kAudioDeviceActive)
    return;
  PostTask([this, device_id] {
    view_->ShowNotice(texts::Format(texts::kAudioDeviceRemoved, device_id));
  });
}

void DemoController::OnPublished() {
  PostTask([this] { HandlePublished(); });
}

void DemoController::OnPublishError(int error_code,
                                    const std::string& message) {
  PostTask([this, error_code, message] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kPublishFailed, error_code, message));
  });
}

void DemoController::OnVideoProfileChanged(const std::string& user_id,
                                           const std::string& track_id,
                                           zelvo::ZVTrackProfile profile) {
  PostTask([this, user_id, track_id, profile] {
    // The combo box entries must stay in the order high, medium, low, because the indexes 0, 1 and
    // 2 are fixed here.
    switch (profile) {
      case zelvo::kProfileHigh:
        view_->SelectIndex(kComboProfile, 0);
        break;
      case zelvo::kProfileMedium:
        view_->SelectIndex(kComboProfile, 1);
        break;
      case zelvo::kProfileLow:
        view_->SelectIndex(kComboProfile, 2);
        break;
      // Another profile leaves the combo box as it is; the status line below still shows its
      // number.
      default:
        break;
    }
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kProfileChanged, user_id, track_id,
                                   static_cast<int>(profile)));
  });
}

void DemoController::OnMuteStateChanged(const std::string& user_id,
                                        const std::string& track_id,
                                        bool muted) {
  PostTask([this, user_id, track_id, muted] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(muted ? texts::kMuted : texts::kUnmuted,
                                   user_id, track_id));
  });
}

void DemoController::OnStarted(const std::string& stream_id) {
  PostTask([this, stream_id] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kStreamStarted, stream_id));
  });
}

void DemoController::OnStopped(const std::string& stream_id) {
  PostTask([this, stream_id] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kStreamStopped, stream_id));
  });
}

void DemoController::OnTranscodingTracksUpdated(const std::string& stream_id) {
  PostTask([this, stream_id] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kStreamUpdated, stream_id));
  });
}

void DemoController::OnError(const std::string& stream_id,
                             const zelvo::ZVLiveStreamingErrorInfo& error) {
  PostTask([this, stream_id, error] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kStreamFailed, stream_id, error.type,
                                   error.code, error.message));
  });
}

void DemoController::OnCameraError(int code, const std::string& message) {
  PostTask([this, code, message] {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kCameraFailed, code, message));
  });
}

// The tracks are looked up afresh by id, so one that was withdrawn before this task ran is
// skipped. FindRemoteTrack covers audio and video, as the ids come from a mixed list.
void DemoController::HandleUserPublished(
    const std::vector<std::string>& track_ids) {
  if (!in_room_ || !client_)
    return;
  for (const std::string& id : track_ids) {
    if (zelvo::ZVRemoteTrack* track = FindRemoteTrack(id))
      track->SetTrackInfoChangedListener(this);
  }
}

void DemoController::HandleSubscribed(
    const std::vector<std::string>& video_track_ids) {
  // A subscription that was queued before the room was left must not open a window afterwards.
  if (!in_room_)
    return;
  for (const std::string& id : video_track_ids)
    AddRenderWindow(id);
}

// Runs after a publish succeeds, whichever tracks it held, so each feeder is started only if its
// track exists and its stop flag is clear. Checking the custom audio box, for example, clears
// pcm_stop_, creates the track and publishes it; this method then starts the PCM feeder. With only
// a camera published, both tests fail and nothing starts.
void DemoController::HandlePublished() {
  view_->SetStatus(kPaneEvents, texts::kPublished);
  if (custom_audio_ && !pcm_stop_)
    StartFeeder(TrackKind::kCustomAudio);
  if (custom_video_ && !yuv_stop_)
    StartFeeder(TrackKind::kCustomVideo);
}

}  // namespace zvdemo
