/*
 * Start-up builds the media factory and then a room manager on top of it, and tear-down follows a
 * fixed order so that nothing held here still points at that manager when it is freed. Tracks and
 * clients are found by comparing addresses, on the application's thread and without a lock.
 * Platform events come in on other threads by a separate path, where a mutex, a target pointer and
 * a count of running calls hold back destruction until the last forwarded event has returned.
 */
#include "src/room/zv_rtc_engine.h"

#include <utility>

#include "api/peer_connection_interface.h"
#include "api/scoped_refptr.h"
#include "rtc_base/logging.h"
#include "src/common/common_helpers.h"
#include "src/common/zv_track_internal.h"
#include "src/room/room_manager.h"
#include "src/room/zv_rtc_client_impl.h"
#include "src/sdk/peer_connection_factory_owner.h"
#include "src/sdk/platform_events.h"

namespace zelvo {
namespace {

void HandlePlatformEvent(PlatformEventType type, const void* record) {
  ReportPlatformEvent(type, record);
}

}  // namespace

ZVRTCEngine& ZVRTCEngine::Get() {
  // Never destroyed: device threads may report events while the process
  // exits.
  static ZVRTCEngine* const engine = new ZVRTCEngine();
  return *engine;
}

void ZVRTCEngine::StartUp(const ZVRTCSetting& setting,
                          ZVRTCEventListener* listener) {
  local_track_counter_ = 0;
  RoomManager::EnableAec3(setting.aec3_enabled);
  RoomManager::SetFieldTrialMaintainResolution(setting.maintain_resolution);
  RoomManager::SetFieldTrialAudioRed(true);
  RoomManager::SetFieldTrialRsFec(true);
  RoomManager::SetFieldTrialRsFecAdvertised(true);
  EnableBitrateHeadroom(true);
  SetPlatformEventHandler(&HandlePlatformEvent);

  // The new platform singletons exist before the old room manager goes;
  // objects made from the old factory keep it alive until they are gone.
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactoryInternal(setting, listener);
  // Must come before the assignment below, which would otherwise free the old manager while
  // tracks, clients and the platform target still refer to it.
  DestroyRoomManager();
  room_manager_ = std::make_unique<RoomManager>(setting);
  // Before its peer-connection objects: making the media factory reports
  // the platform's base information to it.
  SetPlatformTarget(room_manager_.get());
  room_manager_->CreatePeerConnectionObjects(factory);
}

void ZVRTCEngine::ShutDown() {
  DestroyRoomManager();
  DestroyPeerConnectionFactoryInternal();
  local_track_counter_ = 0;
}

std::string ZVRTCEngine::NextLocalId() {
  return std::to_string(++local_track_counter_);
}

std::list<LocalTrackSlot*> ZVRTCEngine::AllSlots() {
  std::list<LocalTrackSlot*> slots;
  for (LocalTrackSlot* slot :
       {&microphone_, &custom_audio_, &camera_, &screen_}) {
    if (*slot)
      slots.push_back(slot);
  }
  // No emptiness test here, since CreateCustomVideoTrack adds filled slots only. The pointers
  // survive later additions to the list, but not the erasure of their own element.
  for (LocalTrackSlot& slot : custom_videos_)
    slots.push_back(&slot);
  return slots;
}

std::list<ZVTrackInternal*> ZVRTCEngine::LocalInternals(
    const std::list<ZVLocalTrack*>& tracks) {
  const std::list<LocalTrackSlot*> slots = AllSlots();
  std::list<ZVTrackInternal*> internals;
  for (ZVLocalTrack* track : tracks) {
    if (!track)
      continue;
    for (LocalTrackSlot* slot : slots) {
      if (slot->track != track)
        continue;
      // A track listed twice is returned twice, and a detached one is left out. The raw pointer
      // stays valid after this temporary share ends because the public object holds its own.
      if (std::shared_ptr<ZVTrackInternal> internal = slot->internal())
        internals.push_back(internal.get());
      break;
    }
  }
  return internals;
}

void ZVRTCEngine::AddClient(ZVRTCClientImpl* client) {
  clients_.insert(client);
}

ZVRTCClientImpl* ZVRTCEngine::RemoveClient(const ZVRTCClient* client) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    // Converts the stored pointer instead of the argument, so a stale pointer is compared but
    // never read. The object is returned undeleted.
    if (static_cast<const ZVRTCClient*>(*it) == client) {
      ZVRTCClientImpl* found = *it;
      clients_.erase(it);
      return found;
    }
  }
  return nullptr;
}

void ZVRTCEngine::OrphanTracksAndClients() {
  for (LocalTrackSlot* slot : AllSlots()) {
    if (std::shared_ptr<ZVTrackInternal> internal = slot->internal()) {
      RTC_LOG(LS_WARNING) << "zelvo::ZVRTC track "
                          << internal->GetTrackInfo()->local_id
                          << " outlives its engine; it no longer works";
    }
    // The slot itself stays filled, so a camera track held across a restart still makes
    // CreateCameraVideoTrack return null.
    slot->detach();
  }
  for (ZVRTCClientImpl* client : clients_)
    client->ForgetRoomManager();
}

void ZVRTCEngine::DestroyRoomManager() {
  if (!room_manager_)
    return;
  OrphanTracksAndClients();
  SetPlatformTarget(nullptr);
  room_manager_.reset();
}

void ZVRTCEngine::SetPlatformTarget(RoomManager* room_manager) {
  std::unique_lock<std::mutex> lock(platform_mutex_);
  platform_target_ = room_manager;
  // Waiting releases the mutex, which lets running calls lower the count. Called from inside
  // RecordPlatformEvent this would never return, because that call is itself still counted.
  platform_idle_.wait(lock, [this] { return platform_calls_ == 0; });
}

int ZVRTCEngine::ForwardPlatformEvent(PlatformEventType type,
                                      const void* record) {
  RoomManager* room_manager = nullptr;
  {
    std::lock_guard<std::mutex> lock(platform_mutex_);
    room_manager = platform_target_;
    if (!room_manager)
      return static_cast<int>(type);
    // Raised under the lock that read the target, so SetPlatformTarget either sees this call and
    // waits, or has already replaced the pointer.
    ++platform_calls_;
  }
  room_manager->RecordPlatformEvent(type, record);
  {
    std::lock_guard<std::mutex> lock(platform_mutex_);
    --platform_calls_;
  }
  platform_idle_.notify_all();
  return 0;
}

int ReportPlatformEvent(PlatformEventType type, const void* info) {
  return ZVRTCEngine::Get().ForwardPlatformEvent(type, info);
}

}  // namespace zelvo
