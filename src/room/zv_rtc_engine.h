#ifndef SRC_ROOM_ZV_RTC_ENGINE_H_
#define SRC_ROOM_ZV_RTC_ENGINE_H_

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "src/common/platform_event.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_rtc_client.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;
class ZVRTCClientImpl;
class ZVTrackInternal;

// One local track held by the facade: the public object as the application
// sees it, and how to reach and detach its internal object and free the
// public object. Kept type-free so that the engine's bookkeeping does not
// depend on the track classes.
struct LocalTrackSlot {
  ZVLocalTrack* track = nullptr;
  // The internal object, or null once the public object lost it.
  std::function<std::shared_ptr<ZVTrackInternal>()> internal;
  // Drops the public object's share of its internal object; from then on it
  // answers its no-internal defaults.
  std::function<void()> detach;
  // Deletes the public object.
  std::function<void()> destroy;

  explicit operator bool() const { return track != nullptr; }
};

// Builds the slot of a public track class `Impl` (one with
// `shared_internal()`, `DetachInternal()` and a public destructor).
template <typename Impl>
LocalTrackSlot MakeLocalTrackSlot(Impl* impl) {
  LocalTrackSlot slot;
  if (!impl)
    return slot;
  slot.track = impl;
  slot.internal = [impl]() -> std::shared_ptr<ZVTrackInternal> {
    return impl->shared_internal();
  };
  slot.detach = [impl] { impl->DetachInternal(); };
  slot.destroy = [impl] { delete impl; };
  return slot;
}

// The facade's process-wide state: the engine flag, the one room manager,
// the local-track counter, the track slots and the live clients. Used from
// the application's one thread, except the platform-event forwarding, which
// device threads call and which never sees a room manager being destroyed.
class ZVRTCEngine {
 public:
  static ZVRTCEngine& Get();

  bool initialised() const { return initialised_; }
  void set_initialised(bool initialised) { initialised_ = initialised; }
  RoomManager* room_manager() const { return room_manager_.get(); }

  // The start-up: field trials, the platform's singletons, then a new room
  // manager over the new factory (the previous one destroyed in between).
  void StartUp(const ZVRTCSetting& setting, ZVRTCEventListener* listener);
  // Destroys the room manager and the platform's singletons; the counter
  // restarts.
  void ShutDown();

  // The next local id: "1", "2", ... after each start-up and shut-down.
  std::string NextLocalId();

  // Slots. The audio slot holds the microphone or the custom audio track.
  LocalTrackSlot& microphone() { return microphone_; }
  LocalTrackSlot& custom_audio() { return custom_audio_; }
  LocalTrackSlot& camera() { return camera_; }
  LocalTrackSlot& screen() { return screen_; }
  std::list<LocalTrackSlot>& custom_videos() { return custom_videos_; }
  bool AudioSlotTaken() const { return microphone_ || custom_audio_; }
  // Every held track in the order microphone, custom audio, camera, screen,
  // custom videos (creation order).
  std::list<LocalTrackSlot*> AllSlots();
  // The internal objects of the held tracks among `tracks`, by identity, in
  // the given order; unknown pointers are skipped and never dereferenced.
  // The public objects keep them alive until they are destroyed.
  std::list<ZVTrackInternal*> LocalInternals(
      const std::list<ZVLocalTrack*>& tracks);

  // Clients lose their room manager when it is destroyed.
  void AddClient(ZVRTCClientImpl* client);
  // The live client that `client` points at, removed from the live ones;
  // null for a pointer that is not one (foreign, or destroyed before).
  ZVRTCClientImpl* RemoveClient(const ZVRTCClient* client);
  bool HasClients() const { return !clients_.empty(); }

  // Hands a platform event to the current room manager; the type itself
  // without one (the event is dropped).
  int ForwardPlatformEvent(PlatformEventType type, const void* record);

 private:
  ZVRTCEngine() = default;

  // Before a room manager goes: every held track gives up its internal
  // object (the ones the room manager's store shares go with it), and every
  // client forgets the room manager.
  void OrphanTracksAndClients();
  void DestroyRoomManager();
  // Publishes `room_manager` to the platform threads; returns once no
  // platform event uses the previous one.
  void SetPlatformTarget(RoomManager* room_manager);

  bool initialised_ = false;
  std::unique_ptr<RoomManager> room_manager_;
  int local_track_counter_ = 0;
  LocalTrackSlot microphone_;
  LocalTrackSlot custom_audio_;
  LocalTrackSlot camera_;
  LocalTrackSlot screen_;
  std::list<LocalTrackSlot> custom_videos_;
  std::set<ZVRTCClientImpl*> clients_;

  std::mutex platform_mutex_;
  std::condition_variable platform_idle_;
  RoomManager* platform_target_ = nullptr;  // Guarded by platform_mutex_.
  int platform_calls_ = 0;                  // Guarded by platform_mutex_.
};

// What the platform code calls for every platform event (any thread):
// the room manager's answer, or the type itself when there is none.
int ReportPlatformEvent(PlatformEventType type, const void* info);

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_RTC_ENGINE_H_
