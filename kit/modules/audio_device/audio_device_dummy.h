#ifndef MODULES_AUDIO_DEVICE_AUDIO_DEVICE_DUMMY_H_
#define MODULES_AUDIO_DEVICE_AUDIO_DEVICE_DUMMY_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/scoped_refptr.h"
#include "modules/audio_device/audio_device_module_base.h"

namespace webrtc {

// A module with no sound card that keeps real time: every 10 ms the capture
// thread delivers a block (silence, or the next block of a raw 48 kHz
// 16-bit PCM file, looped) and the playout thread takes one (dropped, or
// appended to a file). Lets the whole audio path run headless.
class AudioDeviceDummy : public AudioDeviceModuleBase {
 public:
  // Empty paths: silence in, nothing out.
  static rtc::scoped_refptr<AudioDeviceDummy> Create(
      const std::string& capture_file = "",
      const std::string& playout_file = "");

  int32_t ActiveAudioLayer(AudioLayer* audio_layer) const override;

 protected:
  AudioDeviceDummy(const std::string& capture_file,
                   const std::string& playout_file);
  ~AudioDeviceDummy() override;

  bool InitBackend() override;
  std::vector<Device> ListDevices(bool playout) override;
  bool OpenCapture(const std::string& device, int channels) override;
  bool ReadCaptureBlock(int16_t* samples, size_t frames) override;
  void CloseCapture() override;
  bool OpenPlayout(const std::string& device, int channels) override;
  bool WritePlayoutBlock(const int16_t* samples, size_t frames) override;
  void ClosePlayout() override;

 private:
  const std::string capture_file_;
  const std::string playout_file_;
  int capture_channels_ = 1;
  int playout_channels_ = 2;
  int64_t next_capture_us_ = 0;
  int64_t next_playout_us_ = 0;
  FILE* capture_stream_ = nullptr;
  FILE* playout_stream_ = nullptr;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_AUDIO_DEVICE_DUMMY_H_
