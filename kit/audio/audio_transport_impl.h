#ifndef AUDIO_AUDIO_TRANSPORT_IMPL_H_
#define AUDIO_AUDIO_TRANSPORT_IMPL_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/scoped_refptr.h"
#include "common_audio/resampler/include/push_resampler.h"
#include "modules/audio_device/include/audio_device_defines.h"
#include "modules/audio_mixer/audio_mixer.h"
#include "modules/audio_processing/include/audio_processing.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// Where the audio device module's blocks go: captured audio is remixed,
// resampled to the processing rate, processed and handed to the send
// streams; playout is the mix of every received stream, shown to the echo
// canceller on its way out.
class AudioTransportImpl : public AudioTransport {
 public:
  // A send stream's view of the processed capture.
  class CaptureSink {
   public:
    // On the capture thread: 10 ms at |sample_rate_hz|.
    virtual void OnProcessedCapture(const int16_t* samples,
                                    size_t samples_per_channel,
                                    size_t num_channels,
                                    int sample_rate_hz) = 0;

   protected:
    virtual ~CaptureSink() {}
  };

  // Either may be null: no mixing (silent playout) or no processing.
  AudioTransportImpl(rtc::scoped_refptr<AudioMixer> mixer,
                     rtc::scoped_refptr<AudioProcessing> apm);
  ~AudioTransportImpl() override;

  // RemoveCaptureSink waits for a block in progress.
  void AddCaptureSink(CaptureSink* sink);
  void RemoveCaptureSink(CaptureSink* sink);
  // The highest rate and channel count the send streams want.
  void SetSendFormat(int send_sample_rate_hz, size_t send_num_channels);

  // The rate capture is processed at for a device running at
  // |device_rate_hz|: the first of 8, 16, 32 and 48 kHz that reaches the
  // smaller of the device rate and the send rate, where the send rate is
  // 16 kHz while "ZVRTC-EnableForceLowSamplerate" is on. Read at each call.
  int ProcessingRateHz(int device_rate_hz) const;

  // Peak of the last captured block, 0..32767.
  int capture_level() const { return capture_level_; }

  int32_t RecordedDataIsAvailable(const void* audio_samples,
                                  size_t number_of_frames,
                                  size_t bytes_per_frame,
                                  size_t number_of_channels,
                                  uint32_t samples_per_sec,
                                  uint32_t total_delay_ms,
                                  int32_t clock_drift,
                                  uint32_t current_mic_level,
                                  bool key_pressed,
                                  uint32_t& new_mic_level) override;
  int32_t NeedMorePlayData(size_t number_of_frames,
                           size_t bytes_per_frame,
                           size_t number_of_channels,
                           uint32_t samples_per_sec,
                           void* audio_samples,
                           size_t& number_of_frames_out,
                           int64_t* elapsed_time_ms,
                           int64_t* ntp_time_ms) override;

 private:
  const rtc::scoped_refptr<AudioMixer> mixer_;
  const rtc::scoped_refptr<AudioProcessing> apm_;

  rtc::CriticalSection capture_crit_;
  std::vector<CaptureSink*> capture_sinks_;
  int send_sample_rate_hz_ = 48000;
  size_t send_num_channels_ = 1;
  PushResampler<int16_t> capture_resampler_;
  std::vector<int16_t> remixed_;
  std::vector<int16_t> processed_;
  std::atomic<int> capture_level_{0};
};

}  // namespace webrtc

#endif  // AUDIO_AUDIO_TRANSPORT_IMPL_H_
