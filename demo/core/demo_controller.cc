/*
 * Drives a session from the dialog's controls: Start brings up the engine and client, a login
 * fetches a room token on a worker thread, and its answer, back on the UI thread, joins the room.
 * Connection changes then enter or leave the room, and the extensions are told at each step.
 * Button texts double as state, so code that changes a label also changes what the next click
 * does. login_attempt_ ties late answers and retries to the login that began them. Shutdown undoes
 * it all in a fixed order.
 */
#include "demo/core/demo_controller.h"

#include <strings.h>

#include <chrono>
#include <cstdio>

#include "demo/core/demo_config.h"
#include "demo/core/demo_texts.h"
#include "demo/core/version_line.h"

namespace zvdemo {
namespace {

// Sent by OnKickButton and compared by HandleMessage, so both sides must use the same text.
constexpr char kKickMessage[] = "kickout";

// The steady clock keeps the call duration right when the system time is changed.
int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Used on button labels to tell which of its two actions a click means.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

DemoController::DemoController(DemoSdk* sdk,
                               MainView* view,
                               UiPoster* poster,
                               const Options& options)
    : sdk_(sdk), view_(view), poster_(poster), options_(options) {}

// Harmless after an explicit Shutdown, which returns early the second time.
DemoController::~DemoController() {
  Shutdown();
}

// Extensions are called in the order they were added, and each must stay alive until Shutdown has
// called its OnShutdown.
void DemoController::AddExtension(DemoExtension* extension) {
  extensions_.push_back(extension);
}

void DemoController::PostTask(std::function<void()> task) {
  // shut_down_ is read on the UI thread only, when the task runs.
  poster_->Post([this, task = std::move(task)] {
    if (!shut_down_)
      task();
  });
}

void DemoController::Start() {
  if (started_)
    return;
  started_ = true;
  // Must come before the transport policy is chosen below, because a "tcp" line in the file ticks
  // the box that is read there.
  ApplyConfig();
  sdk_->SetLogFile(zelvo::kLogInfo, options_.log_dir, options_.log_file);
  zelvo::ZVRTCSetting setting;
  setting.aec3_enabled = true;
  setting.maintain_resolution = false;
  setting.encoder_quality_mode_enabled = false;
  setting.default_audio_route_speaker = true;
  setting.log_level = zelvo::kLogInfo;
  setting.transport_policy =
      view_->IsChecked(kCheckTcp) ? zelvo::kForceTCP : zelvo::kForceUDP;
  setting.encoder_type = zelvo::EncodeOpenH264;
  sdk_->Init(setting, this);
  // A null client is tolerated: the controls are still filled, and the handlers test client_
  // before using it.
  client_ = sdk_->CreateClient(this);
  if (client_)
    client_->SetLiveStreamingListener(this);
  InitControls();
}

void DemoController::ApplyConfig() {
  const DemoConfig config = ReadDemoConfig(options_.config_path);
  switch (config.status) {
    case DemoConfig::Status::kMissing:
      view_->SetText(kEditAppId, options_.default_app_id);
      break;
    // The edits keep what they hold; the default id is used just for kMissing.
    case DemoConfig::Status::kIncomplete:
      break;
    case DemoConfig::Status::kComplete:
      view_->SetText(kEditAppId, config.app_id);
      view_->SetText(kEditRoomName, config.room_name);
      view_->SetText(kEditUserId, config.user_id);
      if (config.tcp)
        view_->SetChecked(kCheckTcp, true);
      break;
  }
}

void DemoController::InitControls() {
  view_->SetEnabled(kButtonDirectStreaming, false);
  const std::vector<std::string> rotations = {"0", "90", "180", "270"};
  const std::vector<std::string> fills = {"ASPECT_FIT", "ASPECT_FILL",
                                          "SCALE_FIT"};
  view_->SetItems(kComboLocalRotation, rotations);
  view_->SetItems(kComboRemoteRotation, rotations);
  // The order matters: OnProfileSelect maps index 1 to medium, 2 to low and anything else to high.
  view_->SetItems(kComboProfile, {"HIGH", "MEDIUM", "LOW"});
  view_->SetItems(kComboCropSource, {"camera", "video external", "screen"});
  view_->SetItems(kComboLocalFill, fills);
  view_->SetItems(kComboRemoteFill, fills);
  for (int id : {kComboLocalRotation, kComboRemoteRotation, kComboProfile,
                 kComboCropSource, kComboLocalFill, kComboRemoteFill}) {
    view_->SelectIndex(id, 0);
  }
  // The label names what the next click does, so it reads kMultiProfileOn while the flag is false.
  view_->SetText(kButtonMultiProfile, multi_profile_ ? texts::kMultiProfileOff
                                                     : texts::kMultiProfileOn);
  view_->SetStatus(kPaneCallClock, texts::kCallClockStart);
  view_->SetStatus(kPaneEvents, texts::kStatusIdle);
  view_->SetStatus(kPaneVersion,
                   BuildVersionString({5, 0, 0, 0}, __DATE__, __TIME__));
  OnRefreshCameras();
  OnRefreshScreens();

  std::vector<std::string> names;
  const int recording = sdk_->GetAudioRecordingDeviceCount();
  // Names are added in device order, so a position in the drop-down is also the device index that
  // OnRecordingDeviceSelect passes to the SDK. The playback loop below relies on the same match.
  for (int i = 0; i < recording; ++i) {
    const zelvo::ZVAudioDeviceInfo info = sdk_->GetAudioRecordingDeviceInfo(i);
    names.push_back(info.device_name);
    if (info.is_default)
      sdk_->SetAudioRecordingDevice(i);
    recording_devices_[i] = info;
  }
  view_->SetItems(kComboRecording, names);
  // An empty list has no entry 0 to select, hence -1.
  view_->SelectIndex(kComboRecording, names.empty() ? -1 : 0);

  names.clear();
  const int playback = sdk_->GetAudioPlaybackDeviceCount();
  for (int i = 0; i < playback; ++i) {
    const zelvo::ZVAudioDeviceInfo info = sdk_->GetAudioPlaybackDeviceInfo(i);
    names.push_back(info.device_name);
    if (info.is_default)
      sdk_->SetAudioPlaybackDevice(i);
    playback_devices_[i] = info;
  }
  view_->SetItems(kComboPlayback, names);
  view_->SelectIndex(kComboPlayback, names.empty() ? -1 : 0);

  for (int id :
       {kCheckCamera, kCheckScreen, kCheckMicrophone, kCheckCustomVideo}) {
    view_->SetChecked(id, false);
  }
}

void DemoController::Shutdown() {
  // Without a Start there is no engine to end, but the flag is still set so that tasks already
  // posted do nothing.
  if (shut_down_ || !started_) {
    shut_down_ = true;
    return;
  }
  // Set before anything is torn down, so that a disconnect handled from here on leaves the user
  // list and login button alone.
  closing_ = true;
  StopFeeders();
  for (DemoExtension* extension : extensions_)
    extension->OnShutdown();
  // An answer still on its way is dropped; the request ends by its time-out.
  ++login_attempt_;
  // Joined before the SDK is ended, since the threads call sdk_ and use this object. The UI thread
  // may wait here for as long as a request still takes.
  for (TokenRequest& request : token_requests_)
    request.thread.join();
  token_requests_.clear();
  if (client_)
    client_->Leave();
  // Tracks go after the room has been left and before the client and engine they belong to are
  // destroyed.
  for (TrackKind kind :
       {TrackKind::kCamera, TrackKind::kScreen, TrackKind::kCustomVideo,
        TrackKind::kMicrophone, TrackKind::kCustomAudio}) {
    DestroyTrack(kind);
  }
  // DestroyTrack works by kind, so custom video tracks that a newer one has replaced need this
  // separate pass.
  for (zelvo::ZVCustomVideoTrack* track : replaced_custom_videos_)
    sdk_->DestroyLocalTrack(track);
  replaced_custom_videos_.clear();
  local_tracks_.clear();
  ClearRenderWindows();
  if (client_) {
    sdk_->DestroyClient(client_);
    client_ = nullptr;
  }
  sdk_->DeInit();
  // Set last; from now on PostTask's check drops whatever is still queued.
  shut_down_ = true;
}

// The label is kLogin just when no login or session is under way; any other text makes the click a
// leave.
void DemoController::OnLoginButton() {
  if (SameIgnoringCase(view_->Text(kButtonLogin), texts::kLogin))
    LogIn();
  else
    LeaveRoom();
}

void DemoController::LogIn() {
  app_id_ = view_->Text(kEditAppId);
  room_name_ = view_->Text(kEditRoomName);
  user_id_ = view_->Text(kEditUserId);
  if (room_name_.empty() || user_id_.empty()) {
    view_->ShowNotice(texts::kNeedRoomAndUser);
    return;
  }
  // The result is ignored, so a file that cannot be written does not stop the login.
  WriteDemoConfig(options_.config_path, app_id_, room_name_, user_id_,
                  view_->IsChecked(kCheckTcp));
  view_->SetText(kButtonLogin, texts::kLoggingIn);
  // Blocks a second login while this one runs. The button comes back on entering the room, on a
  // failed token request, or on leaving.
  view_->SetEnabled(kButtonLogin, false);
  room_token_.clear();
  StartTokenRequest();
}

void DemoController::StartTokenRequest() {
  // Joins just the threads that have set their flag, so the UI thread does not wait for a request
  // still in progress.
  token_requests_.remove_if([](TokenRequest& request) {
    if (!*request.done)
      return false;
    request.thread.join();
    return true;
  });
  // Makes every earlier attempt stale: if attempt 3 answers after 4 has begun, OnTokenAnswer sees
  // 3 != 4 and returns.
  const uint64_t attempt = ++login_attempt_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The ids are copied into the thread, because a later LogIn may overwrite the members while the
  // request runs.
  std::thread thread([this, attempt, done, app = app_id_, room = room_name_,
                      user = user_id_] {
    std::string token;
    const int result = sdk_->GetRoomToken(app, room, user, options_.app_server,
                                          options_.token_timeout_s, &token);
    PostTask([this, attempt, result, token] {
      OnTokenAnswer(attempt, result, token);
    });
    *done = true;
  });
  token_requests_.push_back({std::move(thread), std::move(done)});
}

void DemoController::OnTokenAnswer(uint64_t attempt,
                                   int result,
                                   const std::string& token) {
  // Also true after a leave, which raises the counter, so a late token cannot join a room the user
  // has given up.
  if (attempt != login_attempt_)
    return;
  if (result != 0) {
    view_->SetStatus(kPaneEvents, texts::Format(texts::kTokenFailed, result));
    view_->SetText(kButtonLogin, texts::kLogin);
    view_->SetEnabled(kButtonLogin, true);
    // Tried again later, unless the user has logged in or out meanwhile.
    poster_->PostDelayed(options_.relogin_delay_ms, [this, attempt] {
      if (!shut_down_ && attempt == login_attempt_ &&
          SameIgnoringCase(view_->Text(kButtonLogin), texts::kLogin)) {
        LogIn();
      }
    });
    return;
  }
  view_->SetStatus(kPaneEvents, texts::kTokenOk);
  room_token_ = token;
  if (client_)
    client_->Join(room_token_, "");
}

void DemoController::LeaveRoom() {
  in_room_ = false;
  // Cancels a token answer or a scheduled retry that is still pending.
  ++login_attempt_;
  // Feeders stop and extensions are told before the client leaves, while the room is still there;
  // OnAfterLeave follows once the controls have been reset.
  StopFeeders();
  for (DemoExtension* extension : extensions_)
    extension->OnBeforeLeave();
  if (client_)
    client_->Leave();
  ClearRenderWindows();
  view_->SetText(kButtonLogin, texts::kLogin);
  view_->SetEnabled(kButtonLogin, true);
  view_->SetStatus(kPaneEvents, texts::kNotInRoom);
  view_->ClearUserRows();
  view_->SetChecked(kCheckMuteAudio, false);
  view_->SetChecked(kCheckMuteVideo, false);
  view_->SetEnabled(kButtonDirectStreaming, false);
  view_->SetChecked(kCheckStats, false);
  view_->SetCallClockRunning(false);
  for (DemoExtension* extension : extensions_)
    extension->OnAfterLeave();
}

void DemoController::OnKickButton() {
  const std::string user = view_->SelectedUser();
  if (user.empty()) {
    view_->ShowNotice(texts::kSelectUserToKick);
    return;
  }
  if (user == user_id_) {
    view_->ShowNotice(texts::kCannotKickSelf);
    return;
  }
  if (!client_)
    return;
  // This is an ordinary message to one user; the receiving controller shows it and stays in the
  // room.
  client_->SendMessage({user}, "", kKickMessage);
}

// Sorts all remote tracks by their subscription state first, then acts on one of the two lists.
// The label flips even when that list is empty or there is no client.
void DemoController::OnSubscribeButton() {
  std::list<zelvo::ZVRemoteTrack*> subscribed;
  std::list<zelvo::ZVRemoteTrack*> unsubscribed;
  if (client_) {
    const std::list<zelvo::ZVRemoteUser> users = client_->GetRemoteUsers();
    for (const zelvo::ZVRemoteUser& user : users) {
      for (zelvo::ZVRemoteVideoTrack* track : user.video_tracks)
        (track->IsSubscribed() ? subscribed : unsubscribed).push_back(track);
      for (zelvo::ZVRemoteAudioTrack* track : user.audio_tracks)
        (track->IsSubscribed() ? subscribed : unsubscribed).push_back(track);
    }
  }
  if (SameIgnoringCase(view_->Text(kButtonSubscribe), texts::kSubscribe)) {
    view_->SetText(kButtonSubscribe, texts::kUnsubscribe);
    if (client_ && !unsubscribed.empty())
      client_->Subscribe(unsubscribed);
    return;
  }
  view_->SetText(kButtonSubscribe, texts::kSubscribe);
  // Ids are collected up front, while the track pointers are still known to be good.
  std::vector<std::string> ids;
  for (zelvo::ZVRemoteTrack* track : subscribed)
    ids.push_back(track->GetTrackID());
  // Windows go before the tracks can, so no renderer draws into a closed one.
  for (const std::string& id : ids)
    RemoveRenderWindow(id);
  if (client_ && !subscribed.empty())
    client_->UnSubscribe(subscribed);
}

void DemoController::OnProfileSelect() {
  zelvo::ZVTrackProfile profile = zelvo::kProfileHigh;
  switch (view_->SelectedIndex(kComboProfile)) {
    case 1:
      profile = zelvo::kProfileMedium;
      break;
    case 2:
      profile = zelvo::kProfileLow;
      break;
    default:
      break;
  }
  if (!client_)
    return;
  const std::list<zelvo::ZVRemoteUser> users = client_->GetRemoteUsers();
  for (const zelvo::ZVRemoteUser& user : users) {
    for (zelvo::ZVRemoteVideoTrack* track : user.video_tracks) {
      // Tracks without multiple profiles are left as they are.
      if (track->IsMultiProfileEnabled())
        track->SetProfile(profile);
    }
  }
}

void DemoController::OnRecordingDeviceSelect() {
  if (!client_)
    return;
  const int index = view_->SelectedIndex(kComboRecording);
  // No selection (-1) falls back to device 0.
  sdk_->SetAudioRecordingDevice(index < 0 ? 0 : index);
}

void DemoController::OnPlaybackDeviceSelect() {
  if (!client_)
    return;
  const int index = view_->SelectedIndex(kComboPlayback);
  sdk_->SetAudioPlaybackDevice(index < 0 ? 0 : index);
}

void DemoController::OnRefreshCameras() {
  std::vector<std::string> names;
  const int count = sdk_->GetCameraCount();
  for (int i = 0; i < count; ++i) {
    const zelvo::ZVCameraInfo info = sdk_->GetCameraInfo(i);
    // Keyed by device id, so a refresh updates a known camera instead of adding it twice, while
    // the drop-down is rebuilt from scratch.
    cameras_[info.device_id] = info;
    names.push_back(info.device_name);
  }
  view_->SetItems(kComboCamera, names);
  view_->SelectIndex(kComboCamera, names.empty() ? -1 : 0);
}

void DemoController::OnRefreshScreens() {
  std::vector<std::string> titles;
  const int count = sdk_->GetScreenWindowCount();
  for (int i = 0; i < count; ++i) {
    const zelvo::ZVScreenWindowInfo info = sdk_->GetScreenWindowInfo(i);
    screens_[info.id] = info;
    titles.push_back(info.title);
  }
  view_->SetItems(kComboScreen, titles);
  view_->SelectIndex(kComboScreen, titles.empty() ? -1 : 0);
}

void DemoController::OnMultiProfileButton() {
  if (SameIgnoringCase(view_->Text(kButtonMultiProfile),
                       texts::kMultiProfileOn)) {
    view_->SetText(kButtonMultiProfile, texts::kMultiProfileOff);
    multi_profile_ = true;
  } else {
    view_->SetText(kButtonMultiProfile, texts::kMultiProfileOn);
    multi_profile_ = false;
  }
}

void DemoController::OnVolumeSlider(int slider_id) {
  // Dividing by 10.0 keeps the fraction: position 7 gives a volume of 0.7.
  const double volume = view_->SliderPosition(slider_id) / 10.0;
  if (slider_id == kSliderRecordingVolume) {
    // The microphone takes precedence; the custom audio track gets the volume when there is no
    // microphone track.
    if (microphone_)
      microphone_->SetVolume(volume);
    else if (custom_audio_)
      custom_audio_->SetVolume(volume);
    return;
  }
  if (slider_id != kSliderPlaybackVolume || !client_)
    return;
  const std::list<zelvo::ZVRemoteUser> users = client_->GetRemoteUsers();
  for (const zelvo::ZVRemoteUser& user : users) {
    for (zelvo::ZVRemoteAudioTrack* track : user.audio_tracks)
      track->SetVolume(volume);
  }
}

void DemoController::OnCallClockTick() {
  view_->SetStatus(kPaneCallClock,
                   FormatCallClock(SteadyNowNs() - call_start_ns_));
}

// 3725 s gives 1 hour, leaving 3725 - 3600 = 125 s, shown as 01:02:05. Hours are not wrapped at
// 24, and the width of two is a minimum.
std::string DemoController::FormatCallClock(int64_t elapsed_ns) {
  const int64_t hours = elapsed_ns / 3600000000000LL;
  const int64_t seconds = elapsed_ns / 1000000000LL - hours * 3600;
  char text[64];
  std::snprintf(text, sizeof(text), "连麦时长：%02d:%02d:%02d",
                static_cast<int>(hours), static_cast<int>(seconds / 60),
                static_cast<int>(seconds % 60));
  return text;
}

void DemoController::SendChat(const std::string& utf8_text) {
  if (!client_)
    return;
  client_->SendMessage({}, "", utf8_text);
}

void DemoController::SetEventText(const std::string& text) {
  view_->SetStatus(kPaneEvents, text);
}

// Puts the window into its in-room state. The local user is added to the user list like any other
// member.
void DemoController::EnterRoom() {
  HandleUserJoined(user_id_, "");
  view_->SetEnabled(kButtonLogin, true);
  view_->SetEnabled(kButtonDirectStreaming, true);
  view_->SetStatus(kPaneEvents, texts::kLoggedIn);
  view_->SetText(kButtonLogin, texts::kLeave);
  call_start_ns_ = SteadyNowNs();
  view_->SetCallClockRunning(true);
  // Set before the tracks are published and the extensions called, so that both find in_room()
  // true.
  in_room_ = true;
  PublishSelectedTracks();
  for (DemoExtension* extension : extensions_)
    extension->OnRoomEntered();
}

void DemoController::HandleConnectionState(
    zelvo::ZVConnectionState state,
    const std::optional<zelvo::ZVConnectionDisconnectedInfo>& info) {
  using zelvo::ZVConnectionDisconnectedInfo;
  using zelvo::ZVConnectionState;
  switch (state) {
    case ZVConnectionState::kConnected:
      EnterRoom();
      return;
    case ZVConnectionState::kReconnected:
      view_->SetStatus(kPaneEvents,
                       texts::Format(texts::kReconnectedSelf, user_id_));
      // After kReconnecting the flag is false, so the whole entry runs again: the call clock
      // restarts and the selected tracks are published.
      if (!in_room_)
        EnterRoom();
      in_room_ = true;
      return;
    case ZVConnectionState::kReconnecting:
      view_->SetStatus(kPaneEvents,
                       texts::Format(texts::kReconnectingSelf, user_id_));
      in_room_ = false;
      return;
    case ZVConnectionState::kConnecting:
      in_room_ = false;
      return;
    case ZVConnectionState::kDisconnected:
      break;
  }
  // The local user's own row goes here, whatever the reason for the disconnect.
  if (!closing_)
    HandleUserLeft(user_id_);
  in_room_ = false;
  // Without details there is no reason to act on, so the login button stays as it was.
  if (!info)
    return;
  switch (info->reason) {
    case ZVConnectionDisconnectedInfo::kKickedOut:
      // The server's own kick-out: leave and reset the window.
      view_->SetStatus(kPaneEvents, texts::kKickedOut);
      // Posted, so the leave runs after this handler has returned.
      PostTask([this] { LeaveRoom(); });
      return;
    case ZVConnectionDisconnectedInfo::kError:
      // Log in again with a new room token, from the UI thread.
      view_->SetText(kButtonLogin, texts::kLogin);
      if (client_)
        client_->Leave();
      // The label set above lets this check pass; if another login has changed it by the time the
      // task runs, the task does nothing.
      PostTask([this] {
        if (SameIgnoringCase(view_->Text(kButtonLogin), texts::kLogin))
          LogIn();
      });
      return;
    case ZVConnectionDisconnectedInfo::kLeave:
      if (!closing_)
        view_->SetStatus(kPaneEvents, texts::kLeftRoom);
      return;
    default:
      // A refused join or a lost server: the login button is usable again.
      // A room that was entered is left properly; a join still under way
      // just gives the button back.
      if (closing_)
        return;
      // EnterRoom is what sets kLeave, so this label means the room had been entered.
      if (view_->Text(kButtonLogin) == texts::kLeave) {
        LeaveRoom();
      } else {
        view_->SetText(kButtonLogin, texts::kLogin);
        view_->SetEnabled(kButtonLogin, true);
      }
      // Written after LeaveRoom, which puts its own text in the same pane and would hide the
      // error.
      view_->SetStatus(kPaneEvents,
                       texts::Format(texts::kJoinFailed, info->error_code,
                                     info->error_message));
      return;
  }
}

void DemoController::HandleUserJoined(const std::string& user_id,
                                      const std::string& user_data) {
  user_ids_.push_back(user_id);
  // Removing first keeps a single row per user when a join is reported again.
  view_->RemoveUserRow(user_id);
  view_->InsertUserRow(user_id, user_data);
  view_->SetStatus(kPaneEvents, texts::Format(texts::kUserJoined, user_id));
}

void DemoController::HandleUserLeft(const std::string& user_id) {
  view_->RemoveUserRow(user_id);
  for (auto it = user_ids_.begin(); it != user_ids_.end(); ++it) {
    if (*it == user_id) {
      user_ids_.erase(it);
      break;
    }
  }
  view_->SetStatus(kPaneEvents, texts::Format(texts::kUserLeft, user_id));
  // Puts the remote rotation drop-down back on its first entry, "0".
  view_->SelectIndex(kComboRemoteRotation, 0);
}

void DemoController::HandleMessage(const zelvo::ZVCustomMessage& message) {
  // Any member can send this text, so it is only shown: the server's own
  // kick-out (a disconnect with kKickedOut) is what ends the session.
  if (message.content == kKickMessage) {
    view_->SetStatus(kPaneEvents,
                     texts::Format(texts::kKickRequested, message.user_id));
  }
  // Extensions get every message, the kick text included.
  for (DemoExtension* extension : extensions_)
    extension->OnChatMessage(message);
}

}  // namespace zvdemo
