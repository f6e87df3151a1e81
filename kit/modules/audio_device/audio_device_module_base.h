#ifndef MODULES_AUDIO_DEVICE_AUDIO_DEVICE_MODULE_BASE_H_
#define MODULES_AUDIO_DEVICE_AUDIO_DEVICE_MODULE_BASE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/audio_device/include/audio_device.h"
#include "rtc_base/critical_section.h"
#include "rtc_base/thread.h"

namespace webrtc {

// The device-independent part of an audio device module: state, device
// choice, and the capture and playout threads, each moving one 10 ms block
// at a time between the back end and the AudioTransport. A back end only
// opens, reads, writes and closes its streams; its read and write calls
// pace the threads (they block for about 10 ms).
class AudioDeviceModuleBase : public AudioDeviceModule {
 public:
  static constexpr int kSampleRateHz = 48000;
  static constexpr int kBlockMs = 10;

  struct Device {
    std::string name;
    std::string guid;
  };

  int32_t RegisterAudioCallback(AudioTransport* audio_callback) override;
  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;

  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  int32_t PlayoutDeviceName(uint16_t index,
                            char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index,
                              char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetPlayoutDevice(WindowsDeviceType device) override;
  int32_t SetRecordingDevice(uint16_t index) override;
  int32_t SetRecordingDevice(WindowsDeviceType device) override;

  int32_t PlayoutIsAvailable(bool* available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool* available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;

  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;

  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool* enabled) const override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool* enabled) const override;
  int32_t PlayoutDelay(uint16_t* delay_ms) const override;
  bool BuiltInAECIsAvailable() const override;
  int32_t EnableBuiltInAEC(bool enable) override;

 protected:
  AudioDeviceModuleBase();
  ~AudioDeviceModuleBase() override;

  // Back end. Open/Close and the block calls run on the module's threads;
  // the device is "" for the default.
  virtual bool InitBackend() = 0;
  virtual std::vector<Device> ListDevices(bool playout) = 0;
  virtual bool OpenCapture(const std::string& device, int channels) = 0;
  virtual bool ReadCaptureBlock(int16_t* samples, size_t frames) = 0;
  virtual void CloseCapture() = 0;
  virtual bool OpenPlayout(const std::string& device, int channels) = 0;
  virtual bool WritePlayoutBlock(const int16_t* samples, size_t frames) = 0;
  virtual void ClosePlayout() = 0;

  // Stops both threads; derived destructors call it before their streams go.
  void StopAll();

  // Sleeps until |*next_us|, then moves it one block on; a thread that fell
  // behind by more than a block starts afresh instead of bursting.
  static void WaitForNextBlock(int64_t* next_us);

 private:
  static int32_t CopyDeviceName(const std::vector<Device>& devices,
                                uint16_t index,
                                char* name,
                                char* guid);
  int32_t SelectDevice(bool playout, uint16_t index);
  void CaptureLoop();
  void PlayoutLoop();

  // Held across each callback, so that replacing the transport waits for
  // a block in progress.
  rtc::CriticalSection callback_crit_;
  AudioTransport* audio_callback_ = nullptr;
  mutable rtc::CriticalSection crit_;
  bool initialized_ = false;
  bool playout_initialized_ = false;
  bool recording_initialized_ = false;
  bool stereo_playout_ = true;
  bool stereo_recording_ = false;
  std::string playout_device_;
  std::string recording_device_;

  std::atomic<bool> playing_{false};
  std::atomic<bool> recording_{false};
  std::unique_ptr<rtc::Thread> capture_thread_;
  std::unique_ptr<rtc::Thread> playout_thread_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_AUDIO_DEVICE_MODULE_BASE_H_
