/*
 * Implements the Linux side of the device, capture-source, platform-information and audio calls.
 * Listing works in two steps: a count function rebuilds a global table, and the matching info
 * function then returns entries of it by index. Device selection goes to the audio device module
 * of the current factory owner, and the custom audio calls go to the current audio process; both
 * are looked up afresh on each call because a start-up replaces them. CreateMediaFactory also
 * reports the platform's details through the event handler.
 */
#include "src/sdk/platform_internal.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "modules/audio_device/include/audio_device.h"
#include "modules/desktop_capture/desktop_capture_options.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "rtc_base/logging.h"
#include "src/common/common_helpers.h"
#include "src/sdk/audio_data_process.h"
#include "src/sdk/camera_list.h"
#include "src/sdk/linux/linux_media_factory.h"
#include "src/sdk/linux/pulse_endpoints.h"
#include "src/sdk/linux/x11_window_owner.h"
#include "src/sdk/peer_connection_factory_owner.h"
#include "src/sdk/platform_events.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

constexpr char kSdkVersion[] = "5.0.0-75ce501";

// Snapshots filled by the count functions. The info functions return references into these
// vectors, so a reference must not be used after the next count call for the same table.
std::vector<ZVAudioDeviceInfo> g_playback_devices;
std::vector<ZVAudioDeviceInfo> g_recording_devices;
std::vector<ZVCameraInfo> g_cameras;
std::vector<ZVScreenWindowInfo> g_sources;
// Returned for an index out of range in either audio table. It is not const, unlike the two below,
// because the audio info functions return a mutable reference.
ZVAudioDeviceInfo g_empty_audio_device;
const ZVCameraInfo g_empty_camera;
const ZVScreenWindowInfo g_empty_source;

// The two directions of the audio tables.
struct AudioDirection {
  bool playout;
  const char* function;
  const char* count_failure;
  const char* entry_text;
};

// Both directions run the same code in BuildAudioTable; `playout` picks the module calls and the
// strings serve the log.
constexpr AudioDirection kPlayout = {
    true, "zelvo::GetAudioPlaybackDeviceCountInternal",
    ", adm get playout device number failed!", ", enum playout device name:"};
constexpr AudioDirection kRecording = {
    false, "zelvo::GetAudioRecordingDeviceCountInternal",
    ", adm get recording device number failed!",
    ", enum recording device name:"};

// Null when there is no owner as well as when the owner has no module. The returned reference
// keeps the module alive even if the owner is replaced meanwhile.
rtc::scoped_refptr<webrtc::AudioDeviceModule> CurrentAdm() {
  std::shared_ptr<PeerConnectionFactoryOwner> owner =
      GetPeerConnectionFactoryOwner();
  return owner ? owner->GetAdm() : nullptr;
}

// Returns the number of entries or an error code. Without a module the previous table is left as
// it was; if the module cannot count its devices, the table has already been emptied.
int BuildAudioTable(const AudioDirection& direction,
                    std::vector<ZVAudioDeviceInfo>* table) {
  RTC_LOG(LS_INFO) << direction.function;
  rtc::scoped_refptr<webrtc::AudioDeviceModule> adm = CurrentAdm();
  if (adm == nullptr) {
    RTC_LOG(LS_ERROR) << direction.function << " adm is null";
    return kZVErrorNotConnected;
  }
  table->clear();
  const int count =
      direction.playout ? adm->PlayoutDevices() : adm->RecordingDevices();
  if (count < 0) {
    RTC_LOG(LS_ERROR) << direction.function << direction.count_failure;
    return kZVErrorInternal;
  }
  // Not knowing the default device is no failure: the id stays empty and no entry is marked as
  // default.
  std::string default_id;
  if (GetDefaultDeviceId(direction.playout ? 0 : 1, default_id) != 0 ||
      default_id.empty()) {
    RTC_LOG(LS_WARNING) << direction.function << " GetDefaultDeviceId failed!";
    default_id.clear();
  } else {
    RTC_LOG(LS_INFO) << direction.function
                     << " GetDefaultDeviceId success:" << default_id;
  }
  // An entry is added for every number, even if its name cannot be read, so a position in the
  // table equals the module's device number. SelectAudioDevice depends on that, since it passes
  // the index straight to the module.
  for (int index = 0; index < count; ++index) {
    // Zeroed first, so a name call that writes nothing yields empty strings.
    char name[webrtc::kAdmMaxDeviceNameSize] = {};
    char guid[webrtc::kAdmMaxGuidSize] = {};
    const uint16_t number = static_cast<uint16_t>(index);
    if (direction.playout)
      adm->PlayoutDeviceName(number, name, guid);
    else
      adm->RecordingDeviceName(number, name, guid);
    // Forces a terminator, so the conversions to std::string below cannot run past the arrays.
    name[sizeof(name) - 1] = '\0';
    guid[sizeof(guid) - 1] = '\0';
    ZVAudioDeviceInfo info;
    info.device_id = guid;
    info.device_name = name;
    // The check for an empty default matters: a device with an empty guid would otherwise compare
    // equal to the unknown default and be marked.
    info.is_default = !default_id.empty() && info.device_id == default_id;
    RTC_LOG(LS_INFO) << direction.function << direction.entry_text << name
                     << ", device guid:" << guid;
    table->push_back(std::move(info));
  }
  return static_cast<int>(table->size());
}

// The index is a long long so that a negative value can be rejected before the cast to size_t,
// where -1 would become a huge number. With three entries, index 2 gives the last one, while 3 and
// -1 give `empty`.
template <typename Record>
Record& RecordAt(std::vector<Record>& table,
                 Record& empty,
                 long long index,
                 const char* function,
                 const char* index_text,
                 const char* size_text) {
  RTC_LOG(LS_INFO) << function << " " << index_text << index << size_text
                   << table.size();
  if (index < 0 || index >= static_cast<long long>(table.size()))
    return empty;
  return table[static_cast<size_t>(index)];
}

// The default device first, then the index; both must be accepted.
int SelectAudioDevice(bool playout, int index) {
  const char* function = playout ? "zelvo::SetAudioPlaybackDeviceInternal"
                                 : "zelvo::SetAudioRecordingDeviceInternal";
  RTC_LOG(LS_INFO) << function << " index:" << index;
  // Held until the function returns, so the owner stays alive while the device is being set.
  std::shared_ptr<PeerConnectionFactoryOwner> owner =
      GetPeerConnectionFactoryOwner();
  if (owner == nullptr) {
    RTC_LOG(LS_ERROR) << function << " win_pc_factory_ptr_ is null";
    return kZVErrorNotConnected;
  }
  rtc::scoped_refptr<webrtc::AudioDeviceModule> adm = owner->GetAdm();
  if (adm == nullptr) {
    RTC_LOG(LS_ERROR) << function << " adm_ptr is null";
    return kZVErrorNotConnected;
  }
  // Either refused step returns this code, so a caller learns the direction but must read the log
  // for the step. The range check further down has to precede the cast to 16 bits: 65536 would
  // turn into 0 and select the first device.
  const int refused =
      playout ? kZVErrorPlaybackDevice : kZVErrorRecordingDevice;
  const auto by_type = webrtc::AudioDeviceModule::kDefaultDevice;
  if ((playout ? adm->SetPlayoutDevice(by_type)
               : adm->SetRecordingDevice(by_type)) < 0) {
    RTC_LOG(LS_ERROR) << function
                      << (playout ? " SetPlayoutDevice device type failed,"
                                  : " SetRecordingDevice device type failed,")
                      << " please check the device index is valid?";
    return refused;
  }
  // An index outside 16 bits names no device.
  if (index < 0 || index > 0xFFFF ||
      (playout ? adm->SetPlayoutDevice(static_cast<uint16_t>(index))
               : adm->SetRecordingDevice(static_cast<uint16_t>(index))) < 0) {
    RTC_LOG(LS_ERROR) << function
                      << (playout ? " SetPlayoutDevice index failed,"
                                  : " SetRecordingDevice index failed,")
                      << " please check the device index is valid?";
    return refused;
  }
  return 0;
}

}  // namespace

// Call this before asking for entries by index; the playback table is empty until then, and its
// contents date from the latest call.
int GetAudioPlaybackDeviceCountInternal() {
  return BuildAudioTable(kPlayout, &g_playback_devices);
}

ZVAudioDeviceInfo& GetAudioPlaybackDeviceInfoInternal(int index) {
  return RecordAt(g_playback_devices, g_empty_audio_device, index,
                  "zelvo::GetAudioPlaybackDeviceInfoInternal",
                  "audio playback index:", ", current audio playback size:");
}

int GetAudioRecordingDeviceCountInternal() {
  return BuildAudioTable(kRecording, &g_recording_devices);
}

ZVAudioDeviceInfo& GetAudioRecordingDeviceInfoInternal(int index) {
  return RecordAt(g_recording_devices, g_empty_audio_device, index,
                  "zelvo::GetAudioRecordingDeviceInfoInternal",
                  "audio recording index:", ", current audio recording size:");
}

int GetCameraCountInternal() {
  RTC_LOG(LS_INFO) << "zelvo::GetCameraCountInternal";
  // The device info object is needed just for this listing and is destroyed on return; the table
  // keeps its own records.
  std::unique_ptr<CameraDeviceInfo> info = CreateCameraDeviceInfo();
  if (info == nullptr) {
    RTC_LOG(LS_ERROR)
        << "zelvo::GetCameraCountInternal CreateDeviceInfo failed!";
    return 0;
  }
  g_cameras = ListCameras(info.get(), true, "zelvo::GetCameraCountInternal ");
  return static_cast<int>(g_cameras.size());
}

const ZVCameraInfo& GetCameraInfoInternal(unsigned index) {
  RTC_LOG(LS_INFO) << "zelvo::GetCameraInfoInternal camera index:" << index
                   << ", current camera size:" << g_cameras.size();
  // The index is unsigned, so a negative int passed by a caller arrives as a very large value and
  // gets the empty record.
  return index < g_cameras.size() ? g_cameras[index] : g_empty_camera;
}

// Lists screens first, then windows, in one table. The two halves are independent: if one capturer
// is missing or fails, its list stays empty and the other is still reported, so the result is a
// count and never an error code.
int GetScreenWindowCountInternal() {
  RTC_LOG(LS_INFO) << "zelvo::GetScreenWindowCountInternal";
  g_sources.clear();
  const webrtc::DesktopCaptureOptions options =
      webrtc::DesktopCaptureOptions::CreateDefault();
  std::unique_ptr<webrtc::DesktopCapturer> screen_capturer =
      webrtc::DesktopCapturer::CreateScreenCapturer(options);
  std::unique_ptr<webrtc::DesktopCapturer> window_capturer =
      webrtc::DesktopCapturer::CreateWindowCapturer(options);
  webrtc::DesktopCapturer::SourceList screens;
  webrtc::DesktopCapturer::SourceList windows;
  if (screen_capturer == nullptr || !screen_capturer->GetSourceList(&screens))
    RTC_LOG(LS_ERROR) << "zelvo::GetScreenWindowCountInternal no screens";
  if (window_capturer == nullptr || !window_capturer->GetSourceList(&windows))
    RTC_LOG(LS_ERROR) << "zelvo::GetScreenWindowCountInternal no windows";

  int screen_number = 0;
  for (const webrtc::DesktopCapturer::Source& screen : screens) {
    RTC_LOG(LS_INFO) << "zelvo::GetScreenWindowCountInternal source id:"
                     << screen.id << ", source title:" << screen.title;
    ZVScreenWindowInfo info;
    info.id = std::to_string(static_cast<int64_t>(screen.id));
    // Titles are numbered from 0 in list order, \"Display0\", \"Display1\" and so on; the
    // capturer's own title goes to the log only.
    info.title = "Display" + std::to_string(screen_number++);
    info.is_screen = 1;
    g_sources.push_back(std::move(info));
  }
  // The first capturable window of this process is the application's own.
  bool self_found = false;
  for (const webrtc::DesktopCapturer::Source& window : windows) {
    RTC_LOG(LS_INFO) << "zelvo::GetScreenWindowCountInternal source id:"
                     << window.id << ", source title:" << window.title;
    // `self_found` is tested first because X11WindowPid opens a new display connection on each
    // call; after the first match no more lookups are made. Further windows of this process
    // therefore stay in the list. A window that states no process id gives 0 and is kept.
    if (!self_found && X11WindowPid(window.id) == getpid()) {
      self_found = true;
      RTC_LOG(LS_WARNING) << "zelvo::GetScreenWindowCountInternal"
                          << " Ignore self window!";
      continue;
    }
    ZVScreenWindowInfo info;
    info.id = std::to_string(static_cast<int64_t>(window.id));
    info.title = window.title;
    info.is_screen = 0;
    g_sources.push_back(std::move(info));
  }
  return static_cast<int>(g_sources.size());
}

const ZVScreenWindowInfo& GetScreenWindowInfoInternal(unsigned index) {
  RTC_LOG(LS_INFO) << "zelvo::GetScreenWindowInfoInternal screen index:"
                   << index << ", current screen size:" << g_sources.size();
  return index < g_sources.size() ? g_sources[index] : g_empty_source;
}

int SetAudioPlaybackDeviceInternal(int index) {
  return SelectAudioDevice(true, index);
}

int SetAudioRecordingDeviceInternal(int index) {
  return SelectAudioDevice(false, index);
}

// A `data_flow` of 0 selects the default sink, any other value the default source. `out` is
// written only on success.
int GetDefaultDeviceId(int data_flow, std::string& out) {
  std::string sink;
  std::string source;
  if (!GetPulseDefaults(&sink, &source)) {
    RTC_LOG(LS_ERROR) << "zelvo::GetDefaultDeviceId no PulseAudio server";
    return kZVErrorInternal;
  }
  out = data_flow == 0 ? sink : source;
  return 0;
}

std::string GetCacheDirectoryInternal() {
  return std::string();
}

// Joins the major and minor numbers without a separator: \"5.15.0-generic\" stops the first strtol
// at the dot with 5, the second reads 15, and the result is \"515\". With no dot the minor number
// is 0, so \"6\" gives \"60\". Text that does not start with a number gives an empty string.
std::string OsVersionText(const std::string& release) {
  char* end = nullptr;
  const long major = std::strtol(release.c_str(), &end, 10);
  if (end == release.c_str())
    return std::string();
  long minor = 0;
  if (*end == '.')
    minor = std::strtol(end + 1, nullptr, 10);
  return std::to_string(major) + std::to_string(minor);
}

PlatformInfo BuildPlatformInfo() {
  PlatformInfo info;
  info.device_model = GetPlatformName() + "-PC";
  utsname name;
  // If uname fails, `os_version` keeps its default value and the other fields are still filled.
  if (uname(&name) == 0)
    info.os_version = OsVersionText(name.release);
  info.sdk_version = kSdkVersion;
  return info;
}

std::shared_ptr<MediaFactoryInterface> CreateMediaFactory() {
  RTC_LOG(LS_INFO) << "zelvo::CreateMediaFactory";
  const PlatformInfo info = BuildPlatformInfo();
  // The record is a local that the handler may read during the call only. The handler has to be
  // installed beforehand, as the event is not kept for a later one.
  NotifyPlatformEvent(kBaseInfo, &info);
  return std::make_shared<LinuxMediaFactory>();
}

// Like the setters below, this reaches just the audio process of the moment and does nothing
// without one. No setting is stored here for a process created later. The local pointer keeps the
// process alive during the call.
void EnableCustomAudioInternal(bool enable) {
  RTC_LOG(LS_INFO) << "zelvo::EnableCustomAudioInternal enable:" << enable;
  if (std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess())
    process->EnableCustomAudio(enable);
}

int PushAudioFrameInternal(const void* data,
                           int size,
                           int bits_per_sample,
                           int sample_rate,
                           int channels) {
  // Unlike the setters, pushing a frame tells the caller when there is no process to take it.
  std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess();
  if (process == nullptr)
    return kZVErrorNotConnected;
  return process->PushAudioFrame(data, size, bits_per_sample, sample_rate,
                                 channels);
}

void MixAudioWithSoundCardInternal(bool enable, float desktop_gain) {
  RTC_LOG(LS_INFO) << "zelvo::MixAudioWithSoundCardInternal enable:" << enable
                   << ", gain:" << desktop_gain;
  if (std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess())
    process->MixAudioWithSoundCard(enable, desktop_gain);
}

void SetLocalAudioVolumeInternal(double scale) {
  RTC_LOG(LS_INFO) << "zelvo::SetLocalAudioVolumeInternal scale:" << scale;
  if (std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess())
    process->SetLocalAudioVolume(scale);
}

float GetLocalAudioVolumeLevelInternal() {
  // Without a process the level reads as silence, 0.0.
  std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess();
  return process ? process->GetLocalAudioVolumeLevel() : 0.0f;
}

void SetAudioFrameListenerInternal(const std::string& user_id,
                                   const std::string& track_id,
                                   ZVAudioFrameListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::SetAudioFrameListenerInternal";
  if (std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess())
    process->SetAudioFrameListener(user_id, track_id, listener);
}

void SetRemoteAudioMixedFrameListenerInternal(
    ZVRemoteAudioMixedFrameListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::SetRemoteAudioMixedFrameListenerInternal";
  if (std::shared_ptr<AudioDataProcess> process = GetAudioDataProcess())
    process->SetRemoteAudioMixedFrameListener(listener);
}

}  // namespace zelvo
