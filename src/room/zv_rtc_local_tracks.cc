// The facade's local track operations: the slot rule, the local ids and the
// telemetry of each create; the track classes build the objects.
#include <string>

#include "rtc_base/logging.h"
#include "src/qos/qos_manager.h"
#include "src/room/zv_camera_video_track_impl.h"
#include "src/room/zv_custom_audio_track_impl.h"
#include "src/room/zv_custom_video_track_impl.h"
#include "src/room/zv_microphone_audio_track_impl.h"
#include "src/room/zv_rtc_engine.h"
#include "src/room/zv_screen_video_track_impl.h"
#include "zvrtc/zv_rtc.h"

namespace zelvo {
namespace {

QosManager& Qos() {
  return QosManager::GetInstance();
}

// Puts a built track into `slot`; a failed build (null) leaves it empty.
template <typename Impl>
Impl* Hold(Impl* track, LocalTrackSlot& slot, const char* operation) {
  // On failure the slot is not touched, so the same create can be tried again later. The local id
  // was already drawn by then: if the failed build took "3", the next one gets "4".
  if (!track) {
    RTC_LOG(LS_ERROR) << "zelvo::ZVRTC::" << operation
                      << " failed: the engine has no media factory";
    return nullptr;
  }
  // Overwrites whatever the slot held without destroying that track, so callers must make sure
  // beforehand that the slot is empty.
  slot = MakeLocalTrackSlot(track);
  return track;
}

}  // namespace

ZVCameraVideoTrack* ZVRTC::CreateCameraVideoTrack(
    ZVCameraVideoTrackConfig& config,
    ZVCameraEventListener* listener) {
  ZVRTCEngine& engine = ZVRTCEngine::Get();
  // Tested before the telemetry and the id, so a refused call records nothing and leaves no gap in
  // the local ids.
  if (engine.camera())
    return nullptr;
  Qos().ReportAPIFiredWithCameraConfig("zelvo::ZVRTC::CreateCameraVideoTrack",
                                       config);
  return Hold(
      ZVCameraVideoTrackImpl::Create(engine.room_manager(),
                                     engine.NextLocalId(), config, listener),
      engine.camera(), "CreateCameraVideoTrack");
}

ZVScreenVideoTrack* ZVRTC::CreateScreenVideoTrack(
    ZVScreenVideoTrackConfig& config,
    ZVScreenEventListener* listener) {
  ZVRTCEngine& engine = ZVRTCEngine::Get();
  // Camera and screen have separate slots, so one track of each can exist at the same time.
  if (engine.screen())
    return nullptr;
  Qos().ReportAPIFiredWithScreenConfig("zelvo::ZVRTC::CreateScreenVideoTrack",
                                       config);
  return Hold(
      ZVScreenVideoTrackImpl::Create(engine.room_manager(),
                                     engine.NextLocalId(), config, listener),
      engine.screen(), "CreateScreenVideoTrack");
}

ZVCustomVideoTrack* ZVRTC::CreateCustomVideoTrack(
    ZVCustomVideoTrackConfig& config) {
  ZVRTCEngine& engine = ZVRTCEngine::Get();
  Qos().ReportAPIFiredWithCustomVideoConfig(
      "zelvo::ZVRTC::CreateCustomVideoTrack", config);
  // Custom video tracks have no limit on their number, so there is no slot to test first. This
  // temporary one is filled by Hold and then copied into the engine's list; the copy works the
  // same because its functions capture just the track pointer.
  LocalTrackSlot slot;
  ZVCustomVideoTrackImpl* track =
      Hold(ZVCustomVideoTrackImpl::Create(engine.room_manager(),
                                          engine.NextLocalId(), config),
           slot, "CreateCustomVideoTrack");
  // A failed build must not reach the list, because AllSlots returns its elements untested and
  // their empty functions would throw when called.
  if (track)
    engine.custom_videos().push_back(slot);
  return track;
}

ZVMicrophoneAudioTrack* ZVRTC::CreateMicrophoneAudioTrack(
    ZVMicrophoneAudioTrackConfig& config) {
  ZVRTCEngine& engine = ZVRTCEngine::Get();
  // Microphone and custom audio exclude each other: with either one held, both creates return
  // null, although each is stored in its own member.
  if (engine.AudioSlotTaken())
    return nullptr;
  Qos().ReportAPIFiredWithAudioConfig(
      "zelvo::ZVRTC::CreateMicrophoneAudioTrack", config);
  return Hold(ZVMicrophoneAudioTrackImpl::Create(engine.room_manager(),
                                                 engine.NextLocalId(), config),
              engine.microphone(), "CreateMicrophoneAudioTrack");
}

ZVCustomAudioTrack* ZVRTC::CreateCustomAudioTrack(
    ZVCustomAudioTrackConfig& config) {
  ZVRTCEngine& engine = ZVRTCEngine::Get();
  // The same test as for the microphone, so a second custom audio track is refused as well.
  if (engine.AudioSlotTaken())
    return nullptr;
  Qos().ReportAPIFiredWithAudioConfig("zelvo::ZVRTC::CreateCustomAudioTrack",
                                      config);
  return Hold(ZVCustomAudioTrackImpl::Create(engine.room_manager(),
                                             engine.NextLocalId(), config),
              engine.custom_audio(), "CreateCustomAudioTrack");
}

}  // namespace zelvo
