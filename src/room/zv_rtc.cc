// The static facade: engine start-up and shut-down, clients, the log file,
// devices and the version. The local track operations are in
// zv_rtc_local_tracks.cc.
#include "zvrtc/zv_rtc.h"

#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rtc_base/logging.h"
#include "src/common/ks_log_stream.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_manager.h"
#include "src/room/zv_rtc_client_impl.h"
#include "src/room/zv_rtc_engine.h"
#include "src/sdk/platform_internal.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

constexpr char kVersion[] = "5.0.0-75ce501";

QosManager& Qos() {
  return QosManager::GetInstance();
}

ZVRTCEngine& Engine() {
  return ZVRTCEngine::Get();
}

// Maps the public level to the library's severity. A value outside the four named levels gives
// LS_NONE, which turns logging off.
rtc::LoggingSeverity SeverityOf(ZVLogLevel level) {
  switch (level) {
    case kLogVerbose:
      return rtc::LS_VERBOSE;
    case kLogInfo:
      return rtc::LS_INFO;
    case kLogWarning:
      return rtc::LS_WARNING;
    case kLogError:
      return rtc::LS_ERROR;
    default:
      return rtc::LS_NONE;
  }
}

// Both CreateClient overloads end here. The engine is started with default settings if Init was
// not called, and the new client is registered so that DestroyClient can recognise its pointer
// later.
ZVRTCClient* CreateClientWith(const ZVRTCClientConfig& config,
                              ZVClientEventListener* listener) {
  ZVRTCEngine& engine = Engine();
  // The initialised flag is not set on this path. It marks an engine the application started
  // through Init, and DestroyClient reads it to decide whether the engine goes down with the
  // client.
  if (!engine.initialised()) {
    RTC_LOG(LS_INFO) << "zelvo::ZVRTC::CreateClient internal Init";
    engine.StartUp(ZVRTCSetting(), nullptr);
  }
  Json::Value params(Json::objectValue);
  params["mode"] = static_cast<int>(config.mode);
  params["role"] = static_cast<int>(config.role);
  params["valid_listener"] = listener != nullptr;
  Qos().ReportAPIFiredWithParams("zelvo::ZVRTC::CreateClient", params);
  // The room manager has one client event listener, so a later client's listener, also a null one,
  // takes the place of an earlier client's.
  if (RoomManager* room_manager = engine.room_manager())
    room_manager->SetClientEventListener(listener);
  auto* client = new ZVRTCClientImpl(config, engine.room_manager(), listener);
  engine.AddClient(client);
  return client;
}

}  // namespace

ZVRTC::~ZVRTC() = default;

void ZVRTC::Init(ZVRTCSetting& setting, ZVRTCEventListener* listener) {
  // Marks the engine as owned by the application: DestroyClient then leaves it running, and
  // DeInint is what stops it.
  Engine().set_initialised(true);
  RTC_LOG(LS_INFO) << "zelvo::ZVRTC::Init external Init";
  Engine().StartUp(setting, listener);
  Qos().ReportAPIFiredWithSetting("zelvo::ZVRTC::Init", setting);
}

void ZVRTC::DeInint() {
  Qos().ReportAPIFired("zelvo::ZVRTC::DeInint");
  // An engine that CreateClient started by itself is not stopped here; DestroyClient does that.
  // The call is reported in either case.
  if (!Engine().initialised())
    return;
  RTC_LOG(LS_INFO) << "zelvo::ZVRTC::DeInint external DeInit";
  Engine().ShutDown();
  Engine().set_initialised(false);
}

ZVRTCClient* ZVRTC::CreateClient(ZVRTCClientConfig& config,
                                 ZVClientEventListener* listener) {
  return CreateClientWith(config, listener);
}

ZVRTCClient* ZVRTC::CreateClient(ZVClientEventListener* listener) {
  return CreateClientWith(ZVRTCClientConfig(), listener);
}

void ZVRTC::DestroyClient(ZVRTCClient* client) {
  Qos().ReportAPIFired("zelvo::ZVRTC::DestroyClient");
  // Only clients of this library that are still alive are deleted.
  if (ZVRTCClientImpl* impl = Engine().RemoveClient(client))
    delete impl;
  else if (client)
    RTC_LOG(LS_WARNING) << "zelvo::ZVRTC::DestroyClient unknown client";
  // Comes after the delete because the client's destructor still detaches its listeners from the
  // room manager. An engine started without Init is shut down here. After Init the engine stays,
  // and its listener is cleared once no client is left.
  if (!Engine().initialised() && Engine().room_manager()) {
    RTC_LOG(LS_INFO) << "zelvo::ZVRTC::DestroyClient internal DeInit";
    Engine().ShutDown();
  } else if (Engine().room_manager() && !Engine().HasClients()) {
    // The engine stays up, but nobody is left to hear it: events still to
    // come are not delivered to the listener of the client just destroyed.
    Engine().room_manager()->SetClientEventListener(nullptr);
  }
}

// Finds the track by comparing addresses, first in the four fixed slots and then in the custom
// video list. An unknown pointer is not dereferenced; it is only logged and reported, with an
// empty local id.
void ZVRTC::DestroyLocalTrack(ZVLocalTrack* track) {
  if (!track)
    return;
  ZVRTCEngine& engine = Engine();
  std::shared_ptr<ZVTrackInternal> internal;
  bool found = false;
  auto take = [&](LocalTrackSlot& slot) {
    // This share is taken before the slot destroys the public track, so the record can still be
    // read and unpublished afterwards.
    internal = slot.internal();
    if (internal)
      internal->GetTrackInfo()->destroyed = true;
    slot.destroy();  // a camera or screen track stops capturing
    found = true;
  };
  for (LocalTrackSlot* slot : {&engine.microphone(), &engine.custom_audio(),
                               &engine.camera(), &engine.screen()}) {
    if (slot->track == track) {
      take(*slot);
      *slot = LocalTrackSlot();
      break;
    }
  }
  std::list<LocalTrackSlot>& videos = engine.custom_videos();
  // Skipped when a fixed slot matched. The loop ends right after the erase, which makes the
  // iterator invalid.
  for (auto it = videos.begin(); !found && it != videos.end(); ++it) {
    if (it->track == track) {
      take(*it);
      videos.erase(it);
      break;
    }
  }
  const std::string local_id =
      internal ? internal->GetTrackInfo()->local_id : std::string();
  RTC_LOG(LS_INFO) << "zelvo::ZVRTC::DestroyLocalTrack local_id:" << local_id
                   << (found ? "" : " (not a track of this library)");
  // A published track stays in the room manager's store until its kit track
  // has left the publishing connection; any other goes with this share.
  if (internal) {
    // UnPublish gets a raw pointer, so the share above has to be held until the call returns.
    if (RoomManager* room_manager = engine.room_manager())
      room_manager->UnPublish({internal.get()});
  }
  // Lets go of the record before the report, which needs only the copied id.
  internal.reset();
  Json::Value params(Json::objectValue);
  params["local_id"] = local_id;
  Qos().ReportAPIFiredWithParams("zelvo::ZVRTC::DestroyLocalTrack", params);
}

int ZVRTC::GetAudioPlaybackDeviceCount() {
  return GetAudioPlaybackDeviceCountInternal();
}

ZVAudioDeviceInfo& ZVRTC::GetAudioPlaybackDeviceInfo(int index) {
  return GetAudioPlaybackDeviceInfoInternal(index);
}

int ZVRTC::GetAudioRecordingDeviceCount() {
  return GetAudioRecordingDeviceCountInternal();
}

ZVAudioDeviceInfo& ZVRTC::GetAudioRecordingDeviceInfo(int index) {
  return GetAudioRecordingDeviceInfoInternal(index);
}

int ZVRTC::GetCameraCount() {
  return GetCameraCountInternal();
}

const ZVCameraInfo& ZVRTC::GetCameraInfo(int index) {
  // A negative index reads as one past every table.
  return GetCameraInfoInternal(static_cast<unsigned>(index));
}

int ZVRTC::GetScreenWindowCount() {
  return GetScreenWindowCountInternal();
}

// The cast turns a negative index into a large positive one, with a 32-bit int -1 into 4294967295,
// so the upper range check is enough to catch it.
const ZVScreenWindowInfo& ZVRTC::GetScreenWindowInfo(int index) {
  return GetScreenWindowInfoInternal(static_cast<unsigned>(index));
}

int ZVRTC::SetAudioPlaybackDevice(int index) {
  return SetAudioPlaybackDeviceInternal(index);
}

int ZVRTC::SetAudioRecordingDevice(int index) {
  return SetAudioRecordingDeviceInternal(index);
}

void ZVRTC::SetAudioPlayMute(bool mute) {
  // Desktop builds have no separate playback mute.
  Json::Value params(Json::objectValue);
  params["mute"] = mute;
  Qos().ReportAPIFiredWithParams("zelvo::ZVRTC::SetAudioPlayMute", params);
}

// The answer stays false even after SetAudioPlayMute(true), since that call only reports its
// argument.
bool ZVRTC::IsAudioPlayMute() {
  Qos().ReportAPIFired("zelvo::ZVRTC::IsAudioPlayMute");
  return false;
}

void ZVRTC::SetAudioRouteToSpeakerphone(bool on) {
  // Desktop builds have no audio routes.
  Json::Value params(Json::objectValue);
  params["audio_route_to_speakerphone"] = on;
  Qos().ReportAPIFiredWithParams("zelvo::ZVRTC::SetAudioRouteToSpeakerphone",
                                 params);
}

// Replaces the listener on the room manager only. A client keeps the pointer it was created with,
// and compares the two when the engine goes, to see whether its own was replaced. Without a room
// manager the listener is not kept.
void ZVRTC::SetClientEventListener(ZVClientEventListener* listener) {
  if (RoomManager* room_manager = Engine().room_manager())
    room_manager->SetClientEventListener(listener);
  Json::Value params(Json::objectValue);
  params["valid_listener"] = listener != nullptr;
  Qos().ReportAPIFiredWithParams("zelvo::ZVRTC::SetClientEventListener",
                                 params);
}

int ZVRTC::SetLogFile(ZVLogLevel level,
                      const std::string& directory,
                      const std::string& file_name) {
  // Rejected before anything is touched: no directory is made and the current log stays as it is.
  if (file_name.empty())
    return kZVErrorEmptyFileName;
  // For "logs" and "a.log" the file is "logs/a.log", and "logs" is created if missing. For
  // "x/logs" with "x" missing, mkdir fails, so the file cannot be opened and the check at the end
  // returns the error.
  if (!directory.empty() && access(directory.c_str(), F_OK) != 0)
    mkdir(directory.c_str(), 0755);  // one level; a failure shows at open
  // Without a directory the file goes to the current directory.
  const std::string path =
      directory.empty() ? file_name : directory + "/" + file_name;
  InitNativeLog(path.c_str(), SeverityOf(level), false);
  rtc::SetLogThreadIds(true);
  RTC_LOG(LS_INFO) << "zelvo::ZVRTC::SetLogFile SDK Build DateTime:" << __DATE__
                   << " " << __TIME__;
  RTC_LOG(LS_INFO) << "zelvo::ZVRTC::SetLogFile  log level:"
                   << static_cast<int>(level) << ", path:" << directory
                   << ", file_name:" << file_name;
  // Checked only after the log was set up, so a failure is an error for the caller while the
  // logging already started goes on without a file.
  if (!NativeLogHasFile()) {
    RTC_LOG(LS_ERROR) << "zelvo::ZVRTC::SetLogFile cannot open " << path
                      << "; logging to the standard output only";
    return kZVErrorLogFileUnopenable;
  }
  return kZVOk;
}

void ZVRTC::GetVersion(std::string& out) {
  out = kVersion;
}

}  // namespace zelvo
