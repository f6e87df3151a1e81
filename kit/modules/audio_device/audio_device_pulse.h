#ifndef MODULES_AUDIO_DEVICE_AUDIO_DEVICE_PULSE_H_
#define MODULES_AUDIO_DEVICE_AUDIO_DEVICE_PULSE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "api/scoped_refptr.h"
#include "modules/audio_device/audio_device_module_base.h"

struct pa_context;
struct pa_simple;
struct pa_stream;
struct pa_threaded_mainloop;

namespace webrtc {

// PulseAudio: capture from a source and playout to a sink, 48 kHz 16-bit.
// Capture reads block and pace the capture thread. Playout keeps its own
// 10 ms clock and writes only what the stream has room for, so a sink that
// takes its data in large chunks (a null sink) never stalls the playout
// thread. Devices are PulseAudio sources (monitors excluded) and sinks;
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
  pa_threaded_mainloop* playout_loop_ = nullptr;
  pa_context* playout_context_ = nullptr;
  pa_stream* playout_ = nullptr;
  int64_t next_playout_us_ = 0;
  int capture_channels_ = 1;
  int playout_channels_ = 2;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_AUDIO_DEVICE_PULSE_H_
