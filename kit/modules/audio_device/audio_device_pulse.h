#ifndef MODULES_AUDIO_DEVICE_AUDIO_DEVICE_PULSE_H_
#define MODULES_AUDIO_DEVICE_AUDIO_DEVICE_PULSE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "api/scoped_refptr.h"
#include "modules/audio_device/audio_device_module_base.h"

struct pa_simple;

namespace webrtc {

// PulseAudio: capture from a source and playout to a sink, 48 kHz 16-bit,
// through blocking streams whose reads and writes pace the module's
// threads. Devices are PulseAudio sources (monitors excluded) and sinks;
// their GUIDs are the PulseAudio names.
class AudioDevicePulse : public AudioDeviceModuleBase {
 public:
  static rtc::scoped_refptr<AudioDevicePulse> Create();
  // Whether a PulseAudio server answers.
  static bool ServerAvailable();

  int32_t ActiveAudioLayer(AudioLayer* audio_layer) const override;

 protected:
  AudioDevicePulse();
  ~AudioDevicePulse() override;

  bool InitBackend() override;
  std::vector<Device> ListDevices(bool playout) override;
  bool OpenCapture(const std::string& device, int channels) override;
  bool ReadCaptureBlock(int16_t* samples, size_t frames) override;
  void CloseCapture() override;
  bool OpenPlayout(const std::string& device, int channels) override;
  bool WritePlayoutBlock(const int16_t* samples, size_t frames) override;
  void ClosePlayout() override;

 private:
  pa_simple* capture_ = nullptr;
  pa_simple* playout_ = nullptr;
  int capture_channels_ = 1;
  int playout_channels_ = 2;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_AUDIO_DEVICE_PULSE_H_
