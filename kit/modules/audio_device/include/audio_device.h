#ifndef MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_H_
#define MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_H_

#include <cstdint>

#include "api/scoped_refptr.h"
#include "modules/audio_device/include/audio_device_defines.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

// Capture and playout of 10 ms blocks of 16-bit PCM, each on its own
// thread. Control calls may come from any thread.
class AudioDeviceModule : public rtc::RefCountInterface {
 public:
  enum AudioLayer {
    // PulseAudio when a server answers, else the dummy module.
    kPlatformDefaultAudio = 0,
    kLinuxPulseAudio = 4,
    // No sound card: both 10 ms clocks keep running, capture is silence
    // (or a PCM file), playout is discarded (or written to a file).
    kDummyAudio = 6,
  };

  enum WindowsDeviceType {
    kDefaultCommunicationDevice = -1,
    kDefaultDevice = -2,
  };

  // Null when |audio_layer| cannot be made.
  static rtc::scoped_refptr<AudioDeviceModule> Create(AudioLayer audio_layer);

  virtual int32_t ActiveAudioLayer(AudioLayer* audio_layer) const = 0;
  virtual int32_t RegisterAudioCallback(AudioTransport* audio_callback) = 0;

  virtual int32_t Init() = 0;
  virtual int32_t Terminate() = 0;
  virtual bool Initialized() const = 0;

  // Counts; negative on failure.
  virtual int16_t PlayoutDevices() = 0;
  virtual int16_t RecordingDevices() = 0;
  // |name| and |guid| hold kAdmMaxDeviceNameSize / kAdmMaxGuidSize bytes;
  // the GUID is the device's PulseAudio name.
  virtual int32_t PlayoutDeviceName(uint16_t index,
                                    char name[kAdmMaxDeviceNameSize],
                                    char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t RecordingDeviceName(uint16_t index,
                                      char name[kAdmMaxDeviceNameSize],
                                      char guid[kAdmMaxGuidSize]) = 0;
  // Negative when refused (unknown index, or while running).
  virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
  virtual int32_t SetPlayoutDevice(WindowsDeviceType device) = 0;
  virtual int32_t SetRecordingDevice(uint16_t index) = 0;
  virtual int32_t SetRecordingDevice(WindowsDeviceType device) = 0;

  virtual int32_t PlayoutIsAvailable(bool* available) = 0;
  virtual int32_t InitPlayout() = 0;
  virtual bool PlayoutIsInitialized() const = 0;
  virtual int32_t RecordingIsAvailable(bool* available) = 0;
  virtual int32_t InitRecording() = 0;
  virtual bool RecordingIsInitialized() const = 0;

  virtual int32_t StartPlayout() = 0;
  virtual int32_t StopPlayout() = 0;
  virtual bool Playing() const = 0;
  virtual int32_t StartRecording() = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool Recording() const = 0;

  virtual int32_t SetStereoPlayout(bool enable) = 0;
  virtual int32_t StereoPlayout(bool* enabled) const = 0;
  virtual int32_t SetStereoRecording(bool enable) = 0;
  virtual int32_t StereoRecording(bool* enabled) const = 0;

  virtual int32_t PlayoutDelay(uint16_t* delay_ms) const = 0;

  virtual bool BuiltInAECIsAvailable() const = 0;
  virtual int32_t EnableBuiltInAEC(bool enable) = 0;

 protected:
  ~AudioDeviceModule() override {}
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_H_
