#ifndef SRC_SDK_PLATFORM_INTERNAL_H_
#define SRC_SDK_PLATFORM_INTERNAL_H_

#include <memory>
#include <string>

#include "src/common/platform_event.h"
#include "src/sdk/media_factory_interface.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// The platform layer: how the facade lists and selects devices and sources,
// reaches the audio data process, and gets its media factory. Every
// function runs on the application's thread. The tables have no lock: a
// reference from an info function is valid until the next count function
// of the same table.

// Number of devices, or 21002 without an audio device module, or 21005
// when the module cannot count them.
int GetAudioPlaybackDeviceCountInternal();
ZVAudioDeviceInfo& GetAudioPlaybackDeviceInfoInternal(int index);
int GetAudioRecordingDeviceCountInternal();
ZVAudioDeviceInfo& GetAudioRecordingDeviceInfoInternal(int index);
int GetCameraCountInternal();
const ZVCameraInfo& GetCameraInfoInternal(unsigned index);
int GetScreenWindowCountInternal();
const ZVScreenWindowInfo& GetScreenWindowInfoInternal(unsigned index);
// 0, 21002, or 23008 (playback) / 23006 (recording) when refused.
int SetAudioPlaybackDeviceInternal(int index);
int SetAudioRecordingDeviceInternal(int index);
// The default endpoint of `data_flow` (0 playback, 1 recording): 0 with
// its identifier in `out`, or 21005.
int GetDefaultDeviceId(int data_flow, std::string& out);
std::string GetCacheDirectoryInternal();

// Reports the platform information (kBaseInfo) and returns a new factory.
std::shared_ptr<MediaFactoryInterface> CreateMediaFactory();
PlatformInfo BuildPlatformInfo();
// "<major><minor>" of the kernel release, as "61" for 6.1.0.
std::string OsVersionText(const std::string& release);

// Audio hooks: forward to the audio data process; without one they do
// nothing (PushAudioFrameInternal returns 21002, the level getter 0).
void EnableCustomAudioInternal(bool enable);
int PushAudioFrameInternal(const void* data,
                           int size,
                           int bits_per_sample,
                           int sample_rate,
                           int channels);
void MixAudioWithSoundCardInternal(bool enable, float desktop_gain);
void SetLocalAudioVolumeInternal(double scale);
float GetLocalAudioVolumeLevelInternal();
void SetAudioFrameListenerInternal(const std::string& user_id,
                                   const std::string& track_id,
                                   ZVAudioFrameListener* listener);
void SetRemoteAudioMixedFrameListenerInternal(
    ZVRemoteAudioMixedFrameListener* listener);

}  // namespace zelvo

#endif  // SRC_SDK_PLATFORM_INTERNAL_H_
