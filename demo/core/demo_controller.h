#ifndef DEMO_CORE_DEMO_CONTROLLER_H_
#define DEMO_CORE_DEMO_CONTROLLER_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/core/camera_size.h"
#include "demo/core/demo_extension.h"
#include "demo/core/demo_sdk.h"
#include "demo/core/file_feeder.h"
#include "demo/core/main_view.h"
#include "demo/core/ui_poster.h"
#include "zvrtc/zvrtc.h"

namespace zvdemo {

// The main dialog's logic: engine start and end, login and room controls,
// local tracks and their feeders, remote render windows, and the library's
// listeners.
//
// Lives on the UI thread: every public operation except the listener
// overrides is called there, and so is every call it makes into the library
// (the feeders' pushes and the token request aside). The listener overrides
// run on the library's threads; each copies what it was given and posts the
// work to the UI thread, so no callback ever waits for the UI thread, and
// remote tracks are found again by their track id when the work runs.
class DemoController : public zelvo::ZVClientEventListener,
                       public zelvo::ZVRTCEventListener,
                       public zelvo::ZVPublishResultCallback,
                       public zelvo::ZVTrackInfoChangedListener,
                       public zelvo::ZVLiveStreamingListener,
                       public zelvo::ZVCameraEventListener {
 public:
  struct Options {
    // host[:port] of the application server that issues room tokens.
    std::string app_server = "127.0.0.1:8443";
    // Shown in the application id edit when there is no "config" file.
    std::string default_app_id = "zvdemoapp";
    std::string config_path = "config";
    // Folder of the media files.
    std::string media_dir = ".";
    std::string log_dir = "rtc_log";
    std::string log_file = "rtc.log";
    int token_timeout_s = 5;
    int relogin_delay_ms = 2000;
  };

  enum class TrackKind {
    kCamera,
    kScreen,
    kCustomVideo,
    kMicrophone,
    kCustomAudio
  };

  DemoController(DemoSdk* sdk,
                 MainView* view,
                 UiPoster* poster,
                 const Options& options);
  ~DemoController() override;
  DemoController(const DemoController&) = delete;
  DemoController& operator=(const DemoController&) = delete;

  // Feature windows that take part in the room's life; not owned.
  void AddExtension(DemoExtension* extension);

  // Dialog start-up: the "config" file, the log, the engine, the client and
  // the controls' contents.
  void Start();
  // Dialog shut-down: leaves, destroys the tracks and the client, ends the
  // engine. Nothing posted afterwards runs.
  void Shutdown();

  // Control handlers.
  void OnLoginButton();
  void OnKickButton();
  void OnSubscribeButton();
  void OnProfileSelect();
  void OnTrackCheck(TrackKind kind);
  void OnMonitorCheck();
  void OnMuteAudioCheck();
  void OnMuteVideoCheck();
  void OnRecordingDeviceSelect();
  void OnPlaybackDeviceSelect();
  void OnRefreshCameras();
  void OnRefreshScreens();
  void OnMultiProfileButton();
  void OnVolumeSlider(int slider_id);
  void OnCallClockTick();

  // For the feature windows.
  void SendChat(const std::string& utf8_text);
  // Replays every remote render window with one changed value, the others
  // at their defaults (rotation 0, fill mode 1, no mirror).
  void SetRemoteRotation(int rotation);
  void SetRemoteFillMode(int fill_mode);
  void SetRemoteMirror(bool mirror);
  void SetEventText(const std::string& text);

  zelvo::ZVRTCClient* client() const { return client_; }
  zelvo::ZVCameraVideoTrack* camera_track() const { return camera_; }
  zelvo::ZVScreenVideoTrack* screen_track() const { return screen_; }
  zelvo::ZVCustomVideoTrack* custom_video_track() const {
    return custom_video_;
  }
  zelvo::ZVMicrophoneAudioTrack* microphone_track() const {
    return microphone_;
  }
  zelvo::ZVCustomAudioTrack* custom_audio_track() const {
    return custom_audio_;
  }
  const std::list<zelvo::ZVLocalTrack*>& local_tracks() const {
    return local_tracks_;
  }
  const std::string& user_id() const { return user_id_; }
  const std::string& room_name() const { return room_name_; }
  bool in_room() const { return in_room_; }
  bool multi_profile() const { return multi_profile_; }
  const std::list<std::string>& user_ids() const { return user_ids_; }
  std::vector<std::string> render_window_ids() const;
  UiPoster* poster() const { return poster_; }
  MainView* view() const { return view_; }
  DemoSdk* sdk() const { return sdk_; }

  // "连麦时长：HH:MM:SS" for an elapsed time in nanoseconds.
  static std::string FormatCallClock(int64_t elapsed_ns);

  // zelvo::ZVClientEventListener (library threads).
  void OnConnectionStateChanged(
      zelvo::ZVConnectionState state,
      const zelvo::ZVConnectionDisconnectedInfo* info) override;
  void OnUserJoined(const std::string& user_id,
                    const std::string& user_data) override;
  void OnUserLeft(const std::string& user_id) override;
  void OnUserReconnecting(const std::string& user_id) override;
  void OnUserReconnected(const std::string& user_id) override;
  void OnUserPublished(const std::string& user_id,
                       const std::list<zelvo::ZVRemoteTrack*>& tracks) override;
  void OnUserUnpublished(
      const std::string& user_id,
      const std::list<zelvo::ZVRemoteTrack*>& tracks) override;
  void OnSubscribed(
      const std::string& user_id,
      const std::list<zelvo::ZVRemoteAudioTrack*>& audio,
      const std::list<zelvo::ZVRemoteVideoTrack*>& video) override;
  void OnMessageReceived(const zelvo::ZVCustomMessage& message) override;
  void OnMediaRelayStateChanged(const std::string& relay_room,
                                int state) override;
  // zelvo::ZVRTCEventListener (device-monitor threads).
  void OnVideoDeviceStateChanged(zelvo::ZVVideoDeviceState state,
                                 const std::string& device) override;
  void OnAudioDeviceStateChanged(zelvo::ZVAudioDeviceState state,
                                 const std::string& device_id) override;
  // zelvo::ZVPublishResultCallback.
  void OnPublished() override;
  void OnPublishError(int error_code, const std::string& message) override;
  // zelvo::ZVTrackInfoChangedListener.
  void OnVideoProfileChanged(const std::string& user_id,
                             const std::string& track_id,
                             zelvo::ZVTrackProfile profile) override;
  void OnMuteStateChanged(const std::string& user_id,
                          const std::string& track_id,
                          bool muted) override;
  // zelvo::ZVLiveStreamingListener.
  void OnStarted(const std::string& stream_id) override;
  void OnStopped(const std::string& stream_id) override;
  void OnTranscodingTracksUpdated(const std::string& stream_id) override;
  void OnError(const std::string& stream_id,
               const zelvo::ZVLiveStreamingErrorInfo& error) override;
  // zelvo::ZVCameraEventListener (camera thread).
  void OnCameraError(int code, const std::string& message) override;

 private:
  // Runs `task` on the UI thread unless the controller has shut down.
  void PostTask(std::function<void()> task);

  void InitControls();
  void ApplyConfig();
  void LogIn();
  void LeaveRoom();
  void StartTokenRequest();
  void OnTokenAnswer(uint64_t attempt, int result, const std::string& token);

  void HandleConnectionState(
      zelvo::ZVConnectionState state,
      const std::optional<zelvo::ZVConnectionDisconnectedInfo>& info);
  void EnterRoom();
  void HandleUserJoined(const std::string& user_id,
                        const std::string& user_data);
  void HandleUserLeft(const std::string& user_id);
  void HandleUserPublished(const std::vector<std::string>& track_ids);
  void HandleSubscribed(const std::vector<std::string>& video_track_ids);
  void HandleMessage(const zelvo::ZVCustomMessage& message);
  void HandlePublished();

  // Tracks.
  void PublishSelectedTracks();
  zelvo::ZVLocalTrack* CreateTrack(TrackKind kind,
                                   const std::string& source_id,
                                   CaptureSize size);
  zelvo::ZVLocalTrack* MakeTrack(TrackKind kind,
                                 const std::string& source_id,
                                 CaptureSize size);
  void DestroyTrack(TrackKind kind);
  zelvo::ZVLocalTrack* LocalTrackOf(TrackKind kind) const;
  zelvo::ZVLocalVideoTrack* LocalVideoTrackOf(TrackKind kind) const;
  void AdoptTrack(TrackKind kind,
                  zelvo::ZVLocalTrack* track,
                  std::list<zelvo::ZVLocalTrack*>* publish_list);
  // The camera id and capture size of the camera drop-down's text.
  void FindCamera(std::string* camera_id, CaptureSize* size);
  std::optional<std::string> FindScreen();
  void SetStop(TrackKind kind, bool stop);
  void StartFeeder(TrackKind kind);
  void StopFeeders();
  void RemoveFromLocalList(zelvo::ZVLocalTrack* track);

  // Remote render windows.
  // Remote tracks are found by id each time: the library may have freed the
  // track that a callback named before the UI thread got to it.
  zelvo::ZVRemoteTrack* FindRemoteTrack(const std::string& track_id);
  zelvo::ZVRemoteVideoTrack* FindRemoteVideoTrack(const std::string& track_id);
  void AddRenderWindow(const std::string& track_id);
  void RemoveRenderWindow(const std::string& track_id);
  void ClearRenderWindows();
  void LayOutRenderWindows();
  void ReplayRenderWindows(int rotation, int fill_mode, bool mirror);

  DemoSdk* const sdk_;
  MainView* const view_;
  UiPoster* const poster_;
  const Options options_;
  std::vector<DemoExtension*> extensions_;

  zelvo::ZVRTCClient* client_ = nullptr;
  zelvo::ZVCameraVideoTrack* camera_ = nullptr;
  zelvo::ZVScreenVideoTrack* screen_ = nullptr;
  zelvo::ZVCustomVideoTrack* custom_video_ = nullptr;
  zelvo::ZVMicrophoneAudioTrack* microphone_ = nullptr;
  zelvo::ZVCustomAudioTrack* custom_audio_ = nullptr;
  std::list<zelvo::ZVLocalTrack*> local_tracks_;
  // Custom video tracks that a newer one replaced; destroyed at the end.
  std::vector<zelvo::ZVCustomVideoTrack*> replaced_custom_videos_;

  std::string app_id_;
  std::string room_name_;
  std::string user_id_;
  std::string room_token_;
  bool in_room_ = false;
  bool closing_ = false;
  bool shut_down_ = false;
  bool started_ = false;
  int64_t call_start_ns_ = 0;
  bool multi_profile_ = false;

  std::map<std::string, zelvo::ZVCameraInfo> cameras_;
  std::map<std::string, zelvo::ZVScreenWindowInfo> screens_;
  std::map<int, zelvo::ZVAudioDeviceInfo> recording_devices_;
  std::map<int, zelvo::ZVAudioDeviceInfo> playback_devices_;
  std::list<std::string> user_ids_;

  // Whether the next successful publish starts the feeder: cleared when the
  // source is selected, set when it is not.
  bool yuv_stop_ = true;
  bool pcm_stop_ = true;
  FileFeeder yuv_feeder_{FileFeeder::Kind::kYuv};
  FileFeeder pcm_feeder_{FileFeeder::Kind::kPcm};

  // Remote track id to its render window.
  std::map<std::string, zelvo::ZVWindowHandle> render_windows_;

  // Room-token requests run on threads of their own so that the UI stays
  // responsive; answers of attempts other than the latest are ignored. A
  // request that a leave abandoned ends by its time-out; finished ones are
  // joined at the next request, the rest at shut-down.
  struct TokenRequest {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<TokenRequest> token_requests_;
  uint64_t login_attempt_ = 0;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_DEMO_CONTROLLER_H_
