/*
 * Records what is asked of the library and the dialog, and enforces the one-at-a-time track rules.
 * The track factories store each fake in `tracks` and hand out a raw pointer; destroying a track
 * only sets its flag, and the lookups then skip it. Library calls go into one ordered log that the
 * client shares. The token request passes a gate built on a mutex and a condition variable, so a
 * test can hold it half-way. The view part works on plain maps and vectors.
 */
#include "tests/demo/demo_fakes.h"

#include <strings.h>

#include <chrono>

namespace zvdemo {
namespace test {
namespace {

template <typename List>
std::vector<std::string> Tags(const List& tracks) {
  std::vector<std::string> tags;
  for (auto* track : tracks)
    tags.push_back(track->GetTag());
  return tags;
}

template <typename List>
std::vector<std::string> Ids(const List& tracks) {
  std::vector<std::string> ids;
  for (auto* track : tracks)
    ids.push_back(track->GetTrackID());
  return ids;
}

}  // namespace

void FakeClient::Publish(const std::list<zelvo::ZVLocalTrack*>& tracks,
                         zelvo::ZVPublishResultCallback*) {
  publishes.push_back(Tags(tracks));
  for (zelvo::ZVLocalTrack* track : tracks) {
    // A cross-cast: ZVLocalTrack and FakeLifetime are unrelated bases that meet only in
    // FakeLocalTrack, so a static_cast would not compile.
    auto* fake = dynamic_cast<FakeLifetime*>(track);
    // An id is given once and survives republishing: a track tagged "cam" becomes "local-cam" and
    // stays so. The result callback is not called.
    if (fake && track->GetTrackID().empty())
      fake->AssignTrackId("local-" + track->GetTag());
  }
}

void FakeClient::UnPublish(const std::list<zelvo::ZVLocalTrack*>& tracks) {
  unpublishes.push_back(Tags(tracks));
}

void FakeClient::Subscribe(const std::list<zelvo::ZVRemoteTrack*>& tracks) {
  subscribes.push_back(Ids(tracks));
}

void FakeClient::UnSubscribe(const std::list<zelvo::ZVRemoteTrack*>& tracks) {
  unsubscribes.push_back(Ids(tracks));
}

FakeSdk::FakeSdk() = default;
FakeSdk::~FakeSdk() = default;

template <typename T>
T* FakeSdk::Live() const {
  // Oldest first, which is enough for the types that can have only one live track.
  for (const auto& track : tracks) {
    if (auto* typed = dynamic_cast<T*>(track.get())) {
      if (!typed->destroyed)
        return typed;
    }
  }
  return nullptr;
}

FakeCameraTrack* FakeSdk::camera() const {
  return Live<FakeCameraTrack>();
}
// Searches from the back because CreateCustomVideoTrack sets no limit. With A and then B live it
// returns B; once B is destroyed, A.
FakeCustomVideoTrack* FakeSdk::custom_video() const {
  // The newest one.
  for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
    auto* typed = dynamic_cast<FakeCustomVideoTrack*>(it->get());
    if (typed && !typed->destroyed)
      return typed;
  }
  return nullptr;
}
FakeCustomAudioTrack* FakeSdk::custom_audio() const {
  return Live<FakeCustomAudioTrack>();
}
FakeMicrophoneTrack* FakeSdk::microphone() const {
  return Live<FakeMicrophoneTrack>();
}

int FakeSdk::live_tracks() const {
  int count = 0;
  for (const auto& track : tracks)
    count += track->destroyed ? 0 : 1;
  return count;
}

bool FakeSdk::AudioSourceExists() const {
  return microphone() || custom_audio();
}

void FakeSdk::CloseTokenGate() {
  std::lock_guard<std::mutex> lock(token_mutex_);
  token_gate_open_ = false;
}

void FakeSdk::OpenTokenGate() {
  {
    std::lock_guard<std::mutex> lock(token_mutex_);
    token_gate_open_ = true;
  }
  // Wakes all waiters, since GetRoomToken and WaitTokenRequests sleep on the same condition
  // variable and notify_one could pick the wrong one.
  token_wake_.notify_all();
}

// `count` is the total since construction, so waiting for a second request means passing 2.
// Returns false if it is not reached within ten seconds.
bool FakeSdk::WaitTokenRequests(int count) {
  std::unique_lock<std::mutex> lock(token_mutex_);
  return token_wake_.wait_for(lock, std::chrono::seconds(10),
                              [&] { return token_requests_ >= count; });
}

int FakeSdk::token_requests() {
  std::lock_guard<std::mutex> lock(token_mutex_);
  return token_requests_;
}

int FakeSdk::SetLogFile(zelvo::ZVLogLevel,
                        const std::string& directory,
                        const std::string& file_name) {
  calls.push_back("SetLogFile " + directory + "/" + file_name);
  return 0;
}

void FakeSdk::Init(zelvo::ZVRTCSetting& setting,
                   zelvo::ZVRTCEventListener* listener) {
  calls.push_back("Init");
  init_setting = setting;
  engine_listener = listener;
}

void FakeSdk::DeInit() {
  calls.push_back("DeInit");
}

zelvo::ZVRTCClient* FakeSdk::CreateClient(
    zelvo::ZVClientEventListener* listener) {
  calls.push_back("CreateClient");
  client_listener = listener;
  client_storage_ = std::make_unique<FakeClient>();
  client = client_storage_.get();
  // Lets Leave land in the same log, in order with the calls made here.
  client->calls = &calls;
  return client;
}

void FakeSdk::DestroyClient(zelvo::ZVRTCClient* destroyed) {
  calls.push_back("DestroyClient");
  // Only the public pointer is cleared. The object stays in `client_storage_` until the next
  // CreateClient or the end of this FakeSdk.
  if (destroyed == client)
    client = nullptr;
}

zelvo::ZVCameraVideoTrack* FakeSdk::CreateCameraVideoTrack(
    zelvo::ZVCameraVideoTrackConfig& config,
    zelvo::ZVCameraEventListener*) {
  // A refusal returns before anything is logged, so `calls` lists only the tracks really made.
  // Destroying the live camera frees the place.
  if (camera())
    return nullptr;
  auto track = std::make_unique<FakeCameraTrack>();
  track->config = config;
  track->tag = config.tag;
  // Taken before the move, which leaves `track` empty.
  FakeCameraTrack* made = track.get();
  tracks.push_back(std::move(track));
  calls.push_back("Create camera");
  return made;
}

zelvo::ZVScreenVideoTrack* FakeSdk::CreateScreenVideoTrack(
    zelvo::ZVScreenVideoTrackConfig& config) {
  if (Live<FakeScreenTrack>())
    return nullptr;
  auto track = std::make_unique<FakeScreenTrack>();
  track->config = config;
  track->tag = config.tag;
  FakeScreenTrack* made = track.get();
  tracks.push_back(std::move(track));
  calls.push_back("Create screen");
  return made;
}

zelvo::ZVCustomVideoTrack* FakeSdk::CreateCustomVideoTrack(
    zelvo::ZVCustomVideoTrackConfig& config) {
  auto track = std::make_unique<FakeCustomVideoTrack>();
  track->config = config;
  track->tag = config.tag;
  FakeCustomVideoTrack* made = track.get();
  tracks.push_back(std::move(track));
  calls.push_back("Create custom video");
  return made;
}

zelvo::ZVMicrophoneAudioTrack* FakeSdk::CreateMicrophoneAudioTrack(
    zelvo::ZVMicrophoneAudioTrackConfig& config) {
  // Microphone and custom audio share one place, so a live track of either kind blocks both
  // factories.
  if (AudioSourceExists())
    return nullptr;
  auto track = std::make_unique<FakeMicrophoneTrack>();
  track->tag = config.tag;
  FakeMicrophoneTrack* made = track.get();
  tracks.push_back(std::move(track));
  calls.push_back("Create microphone");
  return made;
}

zelvo::ZVCustomAudioTrack* FakeSdk::CreateCustomAudioTrack(
    zelvo::ZVCustomAudioTrackConfig& config) {
  if (AudioSourceExists())
    return nullptr;
  auto track = std::make_unique<FakeCustomAudioTrack>();
  track->config = config;
  track->tag = config.tag;
  FakeCustomAudioTrack* made = track.get();
  tracks.push_back(std::move(track));
  calls.push_back("Create custom audio");
  return made;
}

void FakeSdk::DestroyLocalTrack(zelvo::ZVLocalTrack* track) {
  // Null for a null pointer or a track that is not one of these fakes; such calls leave no trace
  // in the log.
  auto* lifetime = dynamic_cast<FakeLifetime*>(track);
  if (!lifetime)
    return;
  lifetime->destroyed = true;
  calls.push_back("Destroy " + track->GetTag());
}

int FakeSdk::GetRoomToken(const std::string& app_id,
                          const std::string& room_name,
                          const std::string& user_id,
                          const std::string& host,
                          int timeout_s,
                          std::string* answer) {
  std::unique_lock<std::mutex> lock(token_mutex_);
  ++token_requests_;
  last_token_host = host;
  // Announced before waiting at the gate, so WaitTokenRequests can return while this request is
  // still held.
  token_wake_.notify_all();
  // Waiting releases the mutex, which OpenTokenGate needs. There is no time limit here:
  // `timeout_s` is not used. The answer is read only afterwards, so it can still be chosen while
  // the gate is closed.
  token_wake_.wait(lock, [this] { return token_gate_open_; });
  *answer = token;
  return token_result;
}

std::string FakeView::Text(int id) {
  // A stored text wins over a selection, even when it is empty.
  auto it = texts.find(id);
  if (it != texts.end())
    return it->second;
  // Drop-downs show their selected entry.
  auto list = items.find(id);
  // With items {"a", "b"}, selection 1 gives "b", while -1 or 2 falls through to the empty string.
  // The count check keeps `selected[id]` from inserting an entry.
  if (list != items.end() && selected.count(id) && selected[id] >= 0 &&
      selected[id] < static_cast<int>(list->second.size())) {
    return list->second[selected[id]];
  }
  return std::string();
}

void FakeView::InsertUserRow(const std::string& user_id,
                             const std::string& user_data) {
  user_rows.insert(user_rows.begin(), {user_id, user_data});
}

void FakeView::RemoveUserRow(const std::string& user_id) {
  for (auto it = user_rows.begin(); it != user_rows.end(); ++it) {
    // Ids match without regard to case, and only the topmost match goes. The return matters, as
    // erase invalidates the iterator.
    if (strcasecmp(it->first.c_str(), user_id.c_str()) == 0) {
      user_rows.erase(it);
      return;
    }
  }
}

zelvo::ZVWindowHandle FakeView::OpenRenderWindow(const std::string& track_id,
                                                 const std::string& title) {
  if (fail_render_windows)
    return 0;
  // Reopening a track's window keeps its entry and `rect` but gives it a new handle, for example
  // 5000 and then 5001.
  RenderWindow& window = render_windows[track_id];
  window.handle = next_window_++;
  window.title = title;
  return window.handle;
}

}  // namespace test
}  // namespace zvdemo
