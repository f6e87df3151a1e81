#ifndef ZVRTC_ZV_RTC_H_
#define ZVRTC_ZV_RTC_H_

#include <string>

#include "zvrtc/zv_export.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_rtc_client.h"
#include "zvrtc/zv_tracks.h"
#include "zvrtc/zv_types.h"

namespace zelvo {

// The static entry point of the library: engine start-up and shut-down,
// clients, local tracks, devices and capture sources, and the log file.
// Call every operation from one application thread.
class ZVRTC_API ZVRTC {
 public:
  static void Init(ZVRTCSetting& setting, ZVRTCEventListener* listener);
  static void DeInint();

  static ZVRTCClient* CreateClient(ZVRTCClientConfig& config,
                                   ZVClientEventListener* listener);
  // A client's listener becomes the engine's client listener, in place of
  // the one before.
  static ZVRTCClient* CreateClient(ZVClientEventListener* listener);
  // Once DestroyClient, or a CreateClient or SetClientEventListener that
  // replaced a listener, returns, no callback runs into the client's
  // listeners (its event, live streaming and network quality listeners, and
  // those its publish, role and relay calls were given) or the replaced one
  // (but the one the call is made from), and the application may free them.
  static void DestroyClient(ZVRTCClient* client);

  // Each returns null while a track of its kind exists (one camera, one
  // screen or window, one audio-source track; any number of custom videos).
  static ZVCameraVideoTrack* CreateCameraVideoTrack(
      ZVCameraVideoTrackConfig& config,
      ZVCameraEventListener* listener);
  static ZVScreenVideoTrack* CreateScreenVideoTrack(
      ZVScreenVideoTrackConfig& config,
      ZVScreenEventListener* listener);
  static ZVCustomVideoTrack* CreateCustomVideoTrack(
      ZVCustomVideoTrackConfig& config);
  static ZVMicrophoneAudioTrack* CreateMicrophoneAudioTrack(
      ZVMicrophoneAudioTrackConfig& config);
  static ZVCustomAudioTrack* CreateCustomAudioTrack(
      ZVCustomAudioTrackConfig& config);
  static void DestroyLocalTrack(ZVLocalTrack* track);

  // Count operations rebuild their table and return its size or an error
  // code; info references stay valid until the next count of the same table.
  static int GetAudioPlaybackDeviceCount();
  static ZVAudioDeviceInfo& GetAudioPlaybackDeviceInfo(int index);
  static int GetAudioRecordingDeviceCount();
  static ZVAudioDeviceInfo& GetAudioRecordingDeviceInfo(int index);
  static int GetCameraCount();
  static const ZVCameraInfo& GetCameraInfo(int index);
  static int GetScreenWindowCount();
  static const ZVScreenWindowInfo& GetScreenWindowInfo(int index);
  static int SetAudioPlaybackDevice(int index);
  static int SetAudioRecordingDevice(int index);
  static void SetAudioPlayMute(bool mute);
  static bool IsAudioPlayMute();
  static void SetAudioRouteToSpeakerphone(bool on);

  static void SetClientEventListener(ZVClientEventListener* listener);
  // Logs to `directory`/`file_name` (the current directory for an empty
  // `directory`, which is made when missing). 0, or kZVErrorEmptyFileName
  // for an empty file name (nothing changes), or kZVErrorLogFileUnopenable
  // when the file cannot be opened (the log goes to the standard output).
  static int SetLogFile(ZVLogLevel level,
                        const std::string& directory,
                        const std::string& file_name);
  static void GetVersion(std::string& out);

 protected:
  virtual ~ZVRTC();
};

// Fetches a room token from the application server `host` over HTTPS and
// stores it in `*token`. Returns 0, -1 for an empty room name or user id or
// any HTTP status other than 200, -3 when no answer arrives. Blocks the
// calling thread; needs no ZVRTC::Init.
extern "C" ZVRTC_API int GetRoomToken_s(const std::string& app_id,
                                        const std::string& room_name,
                                        const std::string& user_id,
                                        const std::string& host,
                                        int timeout_s,
                                        std::string* token);

}  // namespace zelvo

#endif  // ZVRTC_ZV_RTC_H_
