#ifndef MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_DEFINES_H_
#define MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_DEFINES_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

constexpr size_t kAdmMaxDeviceNameSize = 128;
constexpr size_t kAdmMaxGuidSize = 128;

// What the audio device module hands captured blocks to and takes playout
// blocks from: 10 ms of interleaved 16-bit samples each time.
class AudioTransport {
 public:
  // On the capture thread.
  virtual int32_t RecordedDataIsAvailable(const void* audio_samples,
                                          size_t number_of_frames,
                                          size_t bytes_per_frame,
                                          size_t number_of_channels,
                                          uint32_t samples_per_sec,
                                          uint32_t total_delay_ms,
                                          int32_t clock_drift,
                                          uint32_t current_mic_level,
                                          bool key_pressed,
                                          uint32_t& new_mic_level) = 0;

  // On the playout thread; fills |audio_samples| with |number_of_frames|
  // frames and sets |number_of_frames_out|.
  virtual int32_t NeedMorePlayData(size_t number_of_frames,
                                   size_t bytes_per_frame,
                                   size_t number_of_channels,
                                   uint32_t samples_per_sec,
                                   void* audio_samples,
                                   size_t& number_of_frames_out,
                                   int64_t* elapsed_time_ms,
                                   int64_t* ntp_time_ms) = 0;

 protected:
  virtual ~AudioTransport() {}
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_DEFINES_H_
