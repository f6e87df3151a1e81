/*
 * Stands in for the library and the main dialog by storing arguments in public fields and
 * answering from values a test sets beforehand. FakeSdk is the entry point: it makes the
 * FakeClient and the local tracks and keeps ownership of both, so the pointers it hands out are
 * borrowed. The track fakes are built in layers, with common state in FakeTrack, lifetime and push
 * counts in FakeLifetime, and the audio or video parts above them. Listeners that are stored are
 * there for a test to call, as the fakes raise no events themselves. FakeView is independent of
 * the rest and maps control ids to plain values.
 */
#ifndef TESTS_DEMO_DEMO_FAKES_H_
#define TESTS_DEMO_DEMO_FAKES_H_

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demo/core/demo_sdk.h"
#include "demo/core/main_view.h"
#include "zvrtc/zvrtc.h"

namespace zvdemo {
namespace test {

// Fakes of the library's public interface and of the main dialog, for the
// demo's logic without a library or a display. Everything the controller
// does is recorded; calls arrive on the test thread, except the feeders'
// pushes and the token request.

// Local tracks stay allocated after DestroyLocalTrack so that a use after
// it shows up as a count instead of a crash.
class FakeLifetime {
 public:
  // Must be virtual: FakeSdk owns its tracks through pointers to this base and deletes them that
  // way.
  virtual ~FakeLifetime() = default;
  // These three are atomic because a feeder may push from its own thread while the test thread
  // destroys the track or reads the counts.
  std::atomic<bool> destroyed{false};
  std::atomic<int> pushes{0};
  std::atomic<int> pushes_after_destroy{0};
  // What the server gives a track when it is published.
  virtual void AssignTrackId(const std::string& id) = 0;
  // Late pushes are counted in both totals: three pushes, a destroy and one more push give
  // `pushes` 4 and `pushes_after_destroy` 1.
  void CountPush() {
    ++pushes;
    if (destroyed)
      ++pushes_after_destroy;
  }
};

// Common state of local and remote tracks. `Base` is the library interface to implement, and the
// fields are public so that a test can fill them in directly.
template <typename Base>
class FakeTrack : public Base {
 public:
  std::string track_id;
  std::string user_id;
  std::string tag;
  bool muted = false;
  // Returns a reference to the field, so a caller that keeps it sees the id change when
  // AssignTrackId runs.
  const std::string& GetTrackID() override { return track_id; }
  const std::string& GetUserID() override { return user_id; }
  const std::string& GetTag() override { return tag; }
  // Derived classes supply only IsVideo and this follows from it. The `this->` is needed because
  // IsVideo comes from a base that depends on the template parameter.
  bool IsAudio() override { return !this->IsVideo(); }
  bool IsMuted() override { return muted; }
};

// Joins the library interface with FakeLifetime. The dynamic_casts in Publish, DestroyLocalTrack
// and the FakeSdk lookups rely on both being bases of one object.
template <typename Base>
class FakeLocalTrack : public FakeTrack<Base>, public FakeLifetime {
 public:
  void SetMuted(bool value) override { this->muted = value; }
  void AssignTrackId(const std::string& id) override { this->track_id = id; }
};

template <typename Base>
class FakeLocalVideoTrack : public FakeLocalTrack<Base> {
 public:
  // One entry for each Play call, oldest first, so repeated calls with equal settings are still
  // visible.
  std::vector<zelvo::ZVVideoRenderSetting> plays;
  bool IsVideo() override { return true; }
  void SetVideoFrameListener(zelvo::ZVVideoFrameListener*) override {}
  void Play(const zelvo::ZVVideoRenderSetting& setting) override {
    plays.push_back(setting);
  }
  void SendSEI(const std::string&, const std::string&, int) override {}
  void StartCrop(int, int, int, int) override {}
  void StopCrop() override {}
  void StartScale(int, int) override {}
  void StopScale() override {}
};

template <typename Base>
class FakeLocalAudioTrack : public FakeLocalTrack<Base> {
 public:
  // Starts at 1.0 and takes whatever SetVolume is given, without clamping.
  double volume = 1.0;
  bool mixed = false;
  bool IsVideo() override { return false; }
  void SetAudioFrameListener(zelvo::ZVAudioFrameListener*) override {}
  void SetVolume(double value) override { volume = value; }
  float GetVolumeLevel() override { return 0; }
  // Keeps only the on/off state; the float argument is dropped.
  void MixAudioWithSoundCard(bool enable, float) override { mixed = enable; }
};

class FakeCameraTrack : public FakeLocalVideoTrack<zelvo::ZVCameraVideoTrack> {
 public:
  // The configuration as it was when CreateCameraVideoTrack made the track. The methods below
  // change nothing and return fixed values, so a setter is not reflected by its getter: GetZoom is
  // 1 after any SetZoom.
  zelvo::ZVCameraVideoTrackConfig config;
  void StartCapture() override {}
  void StopCapture() override {}
  void SetMirror(bool) override {}
  void PushImage(const char*, int) override {}
  void SwitchCamera(zelvo::ZVCameraSwitchResultCallback*) override {}
  int GetCameraFacing() override { return 0; }
  void SetManualFocus(const zelvo::ZVFocusPoint&) override {}
  zelvo::ZVFocusPoint GetManualFocus() override { return {}; }
  void SetCameraOrientation(int) override {}
  int GetCameraOrientation() override { return 0; }
  bool TurnLightOn() override { return false; }
  bool TurnLightOff() override { return false; }
  void SetAutoFocusEnable(bool) override {}
  bool IsAutoFocusEnable() override { return false; }
  std::vector<float> GetSupportZooms() override { return {}; }
  void SetZoom(float) override {}
  float GetZoom() override { return 1; }
  int64_t GetSupportResolution() override { return 0; }
  int64_t GetActiveResolution() override { return 0; }
  void SetResolution(int64_t) override {}
  int64_t GetCaptureFormat() override { return 0; }
  void SetCaptureFormat(int64_t) override {}
  void SetFrameRate(int) override {}
  int GetFrameRate() override { return 0; }
};

class FakeScreenTrack : public FakeLocalVideoTrack<zelvo::ZVScreenVideoTrack> {
 public:
  zelvo::ZVScreenVideoTrackConfig config;
  // Always supported, so code that asks first goes on to the capture path.
  bool IsScreenCaptureSupported() override { return true; }
};

class FakeCustomVideoTrack
    : public FakeLocalVideoTrack<zelvo::ZVCustomVideoTrack> {
 public:
  zelvo::ZVCustomVideoTrackConfig config;
  std::atomic<uint32_t> last_size{0};
  int PushVideoFrame(const uint8_t*,
                     uint32_t size,
                     uint32_t,
                     uint32_t,
                     uint64_t,
                     int,
                     int,
                     bool) override {
    // Stored before the push is counted, so a thread that waits for `pushes` to rise then reads
    // the size of that push or of a later one. The frame's bytes are not kept.
    last_size = size;
    CountPush();
    return 0;
  }
};

// Adds nothing, but has to be a type of its own: the lookups tell microphone and custom audio
// apart by dynamic_cast.
class FakeMicrophoneTrack
    : public FakeLocalAudioTrack<zelvo::ZVMicrophoneAudioTrack> {};

class FakeCustomAudioTrack
    : public FakeLocalAudioTrack<zelvo::ZVCustomAudioTrack> {
 public:
  // Copied at creation. The microphone fake has no such field and keeps only the tag from its
  // configuration.
  zelvo::ZVCustomAudioTrackConfig config;
  std::atomic<uint32_t> last_size{0};
  int PushAudioFrame(const uint8_t*,
                     uint32_t size,
                     uint32_t,
                     uint32_t,
                     uint32_t) override {
    // Same order as for video frames: first the size, then the count.
    last_size = size;
    CountPush();
    return 0;
  }
};

// Not a FakeLifetime: FakeSdk neither makes nor owns remote tracks, so whoever creates one must
// keep it alive while others hold its pointer.
class FakeRemoteVideoTrack : public FakeTrack<zelvo::ZVRemoteVideoTrack> {
 public:
  // Set by the test alone. Subscribe and UnSubscribe of FakeClient record ids and leave this flag
  // as it is.
  bool subscribed = true;
  bool multi_profile = false;
  std::vector<zelvo::ZVVideoRenderSetting> plays;
  std::vector<zelvo::ZVTrackProfile> profiles;
  // Borrowed and null until set. A test calls it to play the part of a track change.
  zelvo::ZVTrackInfoChangedListener* info_listener = nullptr;
  bool IsVideo() override { return true; }
  void SetTrackInfoChangedListener(
      zelvo::ZVTrackInfoChangedListener* listener) override {
    info_listener = listener;
  }
  bool IsSubscribed() override { return subscribed; }
  void SetVideoFrameListener(zelvo::ZVVideoFrameListener*) override {}
  void Play(const zelvo::ZVVideoRenderSetting& setting) override {
    plays.push_back(setting);
  }
  bool IsMultiProfileEnabled() override { return multi_profile; }
  void SetProfile(zelvo::ZVTrackProfile profile) override {
    profiles.push_back(profile);
  }
};

class FakeRemoteAudioTrack : public FakeTrack<zelvo::ZVRemoteAudioTrack> {
 public:
  bool subscribed = true;
  double volume = 1.0;
  bool IsVideo() override { return false; }
  // Unlike the video fake, the listener is not kept, so there is none to call for audio.
  void SetTrackInfoChangedListener(
      zelvo::ZVTrackInfoChangedListener*) override {}
  bool IsSubscribed() override { return subscribed; }
  void SetAudioFrameListener(zelvo::ZVAudioFrameListener*) override {}
  void SetVolume(double value) override { volume = value; }
  float GetVolumeLevel() override { return 0; }
};

// Logs requests without acting on them: joining does not change the connection state, and
// publishing does not change the list of published tracks. Events that would follow in a real
// session have to be raised by the test through the listeners kept in FakeSdk.
class FakeClient : public zelvo::ZVRTCClient {
 public:
  struct Message {
    std::list<std::string> users;
    std::string id;
    std::string content;
  };
  std::vector<std::string> joins;  // room tokens
  int leaves = 0;
  // One inner list per call, which keeps the grouping: publishing tracks "a" and "b" together and
  // then "c" gives {{"a", "b"}, {"c"}}. Local tracks are noted by tag, which they have before any
  // id is assigned.
  std::vector<std::vector<std::string>> publishes;  // tags of each call
  std::vector<std::vector<std::string>> unpublishes;
  std::vector<std::vector<std::string>> subscribes;    // track ids
  std::vector<std::vector<std::string>> unsubscribes;  // track ids
  std::vector<Message> messages;
  // Filled by the test and returned by the GetRemoteUsers overload without arguments.
  std::list<zelvo::ZVRemoteUser> remote_users;
  zelvo::ZVLiveStreamingListener* live_listener = nullptr;
  // Null for a client built on its own, which is why Leave checks it; CreateClient sets it.
  std::vector<std::string>* calls = nullptr;  // shared with the FakeSdk

  void SetClientRole(zelvo::ZVClientRole,
                     zelvo::ZVClientRoleListener*) override {}
  void SetAutoSubscribe(bool) override {}
  // Only the token is kept; the second argument is ignored.
  void Join(const std::string& token, const std::string&) override {
    joins.push_back(token);
  }
  void Leave() override {
    ++leaves;
    if (calls)
      calls->push_back("Leave");
  }
  zelvo::ZVConnectionState GetConnectionState() override {
    // Constant, whatever Join and Leave were called with before.
    return zelvo::ZVConnectionState::kDisconnected;
  }
  void Publish(const std::list<zelvo::ZVLocalTrack*>& tracks,
               zelvo::ZVPublishResultCallback*) override;
  void UnPublish(const std::list<zelvo::ZVLocalTrack*>& tracks) override;
  void Subscribe(const std::list<zelvo::ZVRemoteTrack*>& tracks) override;
  void UnSubscribe(const std::list<zelvo::ZVRemoteTrack*>& tracks) override;
  void SendMessage(const std::list<std::string>& users,
                   const std::string& id,
                   const std::string& content) override {
    messages.push_back({users, id, content});
  }
  void SetLiveStreamingListener(
      zelvo::ZVLiveStreamingListener* listener) override {
    live_listener = listener;
  }
  void StartLiveStreaming(
      const zelvo::ZVTranscodingLiveStreamingConfig&) override {}
  void StartLiveStreaming(const zelvo::ZVDirectLiveStreamingConfig&) override {}
  void StopLiveStreaming(
      const zelvo::ZVTranscodingLiveStreamingConfig&) override {}
  void StopLiveStreaming(const zelvo::ZVDirectLiveStreamingConfig&) override {}
  void SetTranscodingLiveStreamingTracks(
      const std::string&,
      const std::list<zelvo::ZVTranscodingLiveStreamingTrack>&) override {}
  void RemoveTranscodingLiveStreamingTracks(
      const std::string&,
      const std::list<zelvo::ZVTranscodingLiveStreamingTrack>&) override {}
  void SetRemoteAudioMixedFrameListener(
      zelvo::ZVRemoteAudioMixedFrameListener*) override {}
  const std::list<zelvo::ZVLocalTrack*>& GetPublishedTracks() override {
    return published_;
  }
  const std::list<zelvo::ZVRemoteUser>& GetRemoteUsers() override {
    return remote_users;
  }
  const zelvo::ZVRemoteUser& GetRemoteUsers(const std::string&) override {
    // The same default-built user for every id, even one present in `remote_users`.
    return no_user_;
  }
  const std::map<std::string, zelvo::ZVLocalAudioTrackStats>&
  GetLocalAudioTrackStats() override {
    return local_audio_stats_;
  }
  const std::map<std::string, zelvo::ZVRemoteAudioTrackStats>&
  GetRemoteAudioTrackStats() override {
    return remote_audio_stats_;
  }
  const std::map<std::string, std::list<zelvo::ZVLocalVideoTrackStats>>&
  GetLocalVideoTrackStats() override {
    return local_video_stats_;
  }
  const std::map<std::string, zelvo::ZVRemoteVideoTrackStats>&
  GetRemoteVideoTrackStats() override {
    return remote_video_stats_;
  }
  void SetNetworkQualityListener(zelvo::ZVNetworkQualityListener*) override {}
  const std::map<std::string, zelvo::ZVNetworkQuality>& GetUserNetworkQuality()
      override {
    return network_quality_;
  }
  void StartMediaRelay(const zelvo::ZVMediaRelayConfiguration&,
                       zelvo::ZVMediaRelayListener*) override {}
  void UpdateMediaRelay(const zelvo::ZVMediaRelayConfiguration&,
                        zelvo::ZVMediaRelayListener*) override {}
  void StopMediaRelay(zelvo::ZVMediaRelayListener*) override {}

 private:
  // The getters return references, so their results must be members that outlive the call. Nothing
  // here fills them, so the lists and maps read as empty.
  std::list<zelvo::ZVLocalTrack*> published_;
  zelvo::ZVRemoteUser no_user_;
  std::map<std::string, zelvo::ZVLocalAudioTrackStats> local_audio_stats_;
  std::map<std::string, zelvo::ZVRemoteAudioTrackStats> remote_audio_stats_;
  std::map<std::string, std::list<zelvo::ZVLocalVideoTrackStats>>
      local_video_stats_;
  std::map<std::string, zelvo::ZVRemoteVideoTrackStats> remote_video_stats_;
  std::map<std::string, zelvo::ZVNetworkQuality> network_quality_;
};

// Keeps the library's rule of one camera, one screen and one audio-source
// track at a time.
class FakeSdk : public DemoSdk {
 public:
  FakeSdk();
  ~FakeSdk() override;

  // Called in this order by a well-behaved shut-down, among others.
  std::vector<std::string> calls;
  zelvo::ZVRTCSetting init_setting;
  // Both listeners are borrowed from the caller. They are not reset by DeInit or DestroyClient, so
  // a test must know that they still exist before calling them.
  zelvo::ZVRTCEventListener* engine_listener = nullptr;
  zelvo::ZVClientEventListener* client_listener = nullptr;
  // Null before CreateClient and after DestroyClient. It points into `client_storage_` and must
  // not be deleted.
  FakeClient* client = nullptr;
  std::vector<zelvo::ZVCameraInfo> cameras;
  std::vector<zelvo::ZVScreenWindowInfo> screens;
  std::vector<zelvo::ZVAudioDeviceInfo> recording_devices;
  std::vector<zelvo::ZVAudioDeviceInfo> playback_devices;
  // The index last passed to the setter, or -1 if no device was ever chosen. The setters accept
  // any index and return 0.
  int recording_device = -1;
  int playback_device = -1;

  // Grows only, so pointers to tracks stay valid as long as this object lives, destroyed ones
  // included. Its order is the order of creation, which custom_video relies on.
  std::vector<std::unique_ptr<FakeLifetime>> tracks;  // every track made
  // These lookups return null when no live track of the kind exists.
  FakeCameraTrack* camera() const;
  FakeCustomVideoTrack* custom_video() const;
  FakeCustomAudioTrack* custom_audio() const;
  FakeMicrophoneTrack* microphone() const;
  // Counts tracks not yet destroyed; 0 after a shut-down means that each one was given back.
  int live_tracks() const;

  // The token request: answers `token_result` and `token`; while the gate
  // is closed it waits for OpenTokenGate.
  int token_result = 0;
  std::string token = "room-token";
  void CloseTokenGate();
  void OpenTokenGate();
  bool WaitTokenRequests(int count);
  int token_requests();
  std::string last_token_host;

  int SetLogFile(zelvo::ZVLogLevel,
                 const std::string& directory,
                 const std::string& file_name) override;
  void Init(zelvo::ZVRTCSetting& setting,
            zelvo::ZVRTCEventListener* listener) override;
  void DeInit() override;
  zelvo::ZVRTCClient* CreateClient(
      zelvo::ZVClientEventListener* listener) override;
  void DestroyClient(zelvo::ZVRTCClient* client) override;
  zelvo::ZVCameraVideoTrack* CreateCameraVideoTrack(
      zelvo::ZVCameraVideoTrackConfig& config,
      zelvo::ZVCameraEventListener* listener) override;
  zelvo::ZVScreenVideoTrack* CreateScreenVideoTrack(
      zelvo::ZVScreenVideoTrackConfig& config) override;
  zelvo::ZVCustomVideoTrack* CreateCustomVideoTrack(
      zelvo::ZVCustomVideoTrackConfig& config) override;
  zelvo::ZVMicrophoneAudioTrack* CreateMicrophoneAudioTrack(
      zelvo::ZVMicrophoneAudioTrackConfig& config) override;
  zelvo::ZVCustomAudioTrack* CreateCustomAudioTrack(
      zelvo::ZVCustomAudioTrackConfig& config) override;
  void DestroyLocalTrack(zelvo::ZVLocalTrack* track) override;
  int GetCameraCount() override { return static_cast<int>(cameras.size()); }
  zelvo::ZVCameraInfo GetCameraInfo(int index) override {
    // Uses at(), so an index outside 0 to count - 1 throws std::out_of_range rather than reading
    // past the end. The other device and screen getters do the same.
    return cameras.at(index);
  }
  int GetScreenWindowCount() override {
    return static_cast<int>(screens.size());
  }
  zelvo::ZVScreenWindowInfo GetScreenWindowInfo(int index) override {
    return screens.at(index);
  }
  int GetAudioRecordingDeviceCount() override {
    return static_cast<int>(recording_devices.size());
  }
  zelvo::ZVAudioDeviceInfo GetAudioRecordingDeviceInfo(int index) override {
    return recording_devices.at(index);
  }
  int GetAudioPlaybackDeviceCount() override {
    return static_cast<int>(playback_devices.size());
  }
  zelvo::ZVAudioDeviceInfo GetAudioPlaybackDeviceInfo(int index) override {
    return playback_devices.at(index);
  }
  int SetAudioRecordingDevice(int index) override {
    recording_device = index;
    return 0;
  }
  int SetAudioPlaybackDevice(int index) override {
    playback_device = index;
    return 0;
  }
  std::string GetVersion() override { return "5.0.0-75ce501"; }
  int GetRoomToken(const std::string& app_id,
                   const std::string& room_name,
                   const std::string& user_id,
                   const std::string& host,
                   int timeout_s,
                   std::string* token) override;

 private:
  // Defined in the .cc file, so it can be instantiated only there; the public lookups wrap it.
  template <typename T>
  T* Live() const;
  bool AudioSourceExists() const;

  std::unique_ptr<FakeClient> client_storage_;
  // Guards the gate flag and the request count, which the requesting thread and the test thread
  // share.
  std::mutex token_mutex_;
  std::condition_variable token_wake_;
  // Open from the start, so a test that never closes the gate gets its token at once.
  bool token_gate_open_ = true;
  int token_requests_ = 0;
  int next_track_ = 0;
};

// The main dialog's controls as plain values.
class FakeView : public MainView {
 public:
  struct RenderWindow {
    zelvo::ZVWindowHandle handle = 0;
    std::string title;
    WindowRect rect;
  };
  std::map<int, bool> checked;
  std::map<int, bool> enabled;
  std::map<int, std::string> texts;
  std::map<int, std::vector<std::string>> items;
  std::map<int, int> selected;
  std::map<int, int> sliders;
  // SetStatus indexes this without a check, so a pane must be 0, 1 or 2.
  std::string panes[3];
  std::vector<std::pair<std::string, std::string>> user_rows;  // top first
  std::string selected_user;
  std::vector<std::string> notices;
  // Keyed by track id, so there is at most one window per track.
  std::map<std::string, RenderWindow> render_windows;
  WindowRect frame{400, 100, 1000, 700};
  bool clock_running = false;
  // Makes OpenRenderWindow return 0 and leave `render_windows` untouched, to exercise the failure
  // path.
  bool fail_render_windows = false;

  // A control that was never set reads as unchecked; operator[] adds it to the map as false.
  bool IsChecked(int id) override { return checked[id]; }
  void SetChecked(int id, bool value) override { checked[id] = value; }
  void SetEnabled(int id, bool value) override { enabled[id] = value; }
  // Not part of MainView but a helper for tests. A control never passed to SetEnabled counts as
  // enabled, the opposite default to IsChecked.
  bool IsEnabled(int id) { return enabled.count(id) == 0 || enabled[id]; }
  std::string Text(int id) override;
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  void SetItems(int id, const std::vector<std::string>& values) override {
    items[id] = values;
    // A new list drops the old selection, so SelectedIndex gives -1 until SelectIndex is called. A
    // text stored for the same id is kept and still wins in Text.
    selected[id] = -1;
  }
  int SelectedIndex(int id) override {
    return selected.count(id) ? selected[id] : -1;
  }
  // Any index is stored, even one past the end; the range is checked only when Text looks up the
  // entry.
  void SelectIndex(int id, int index) override { selected[id] = index; }
  int SliderPosition(int id) override { return sliders[id]; }
  void SetStatus(int pane, const std::string& text) override {
    panes[pane] = text;
  }
  void InsertUserRow(const std::string& user_id,
                     const std::string& user_data) override;
  void RemoveUserRow(const std::string& user_id) override;
  void ClearUserRows() override { user_rows.clear(); }
  std::string SelectedUser() override { return selected_user; }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  zelvo::ZVWindowHandle PreviewWindow(int id) override {
    // The control id doubles as its window handle, so a test can tell from a recorded handle which
    // preview was used.
    return static_cast<zelvo::ZVWindowHandle>(id);
  }
  void RepaintPreview(int) override {}
  zelvo::ZVWindowHandle OpenRenderWindow(const std::string& track_id,
                                         const std::string& title) override;
  void CloseRenderWindow(const std::string& track_id) override {
    // Forgets the position too, so a window opened again for this track starts with a default
    // `rect`. An unknown id does nothing.
    render_windows.erase(track_id);
  }
  void MoveRenderWindow(const std::string& track_id,
                        const WindowRect& rect) override {
    // Operator[] creates a missing entry, so moving a window that was never opened leaves one with
    // handle 0.
    render_windows[track_id].rect = rect;
  }
  WindowRect Frame() override { return frame; }
  void RestoreIfMinimized() override {}
  void SetCallClockRunning(bool running) override { clock_running = running; }

 private:
  // Counts up and is never reused, so a reopened window can be told from the earlier one. Handles
  // differ from those of PreviewWindow as long as control ids stay below 5000.
  zelvo::ZVWindowHandle next_window_ = 5000;
};

}  // namespace test
}  // namespace zvdemo

#endif  // TESTS_DEMO_DEMO_FAKES_H_
