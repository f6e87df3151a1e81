#ifndef MODULES_AUDIO_PROCESSING_INCLUDE_AUDIO_PROCESSING_H_
#define MODULES_AUDIO_PROCESSING_INCLUDE_AUDIO_PROCESSING_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/audio_options.h"
#include "api/scoped_refptr.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

// Whether capture and render processing split |sample_rate_hz| audio into
// frequency bands: only 32000 and 48000 Hz, and only while the switch
// "ZVRTC-DisableApmMultiBand" is off. Read at each call.
bool SampleRateSupportsMultiBand(int sample_rate_hz);

// Echo canceller settings. The library in use runs its own echo canceller
// in this role; the switches are kept for what callers set.
struct EchoCanceller3Config {
  struct EpStrength {
    bool bounded_erl = false;
  } ep_strength;
  struct EchoAudibility {
    bool use_stationary_properties = false;
  } echo_audibility;
  struct EchoRemovalControl {
    bool has_clock_drift = false;
  } echo_removal_control;
};

class EchoControlFactory {
 public:
  virtual ~EchoControlFactory() = default;
};

class EchoCanceller3Factory : public EchoControlFactory {
 public:
  EchoCanceller3Factory();
  explicit EchoCanceller3Factory(const EchoCanceller3Config& config);
  const EchoCanceller3Config& config() const { return config_; }

 private:
  const EchoCanceller3Config config_;
};

// Echo cancellation, noise suppression, gain control and the high-pass
// filter on 10 ms blocks of 16-bit interleaved PCM. Capture calls come from
// the capture thread, render calls from the playout thread.
class AudioProcessing : public rtc::RefCountInterface {
 public:
  enum Error {
    kNoError = 0,
    kUnspecifiedError = -1,
    kBadParameterError = -6,
    kBadSampleRateError = -7,
  };

  struct Config {
    struct EchoCanceller {
      bool enabled = false;
    } echo_canceller;
    struct HighPassFilter {
      bool enabled = false;
    } high_pass_filter;
    struct NoiseSuppression {
      bool enabled = false;
    } noise_suppression;
    struct GainController {
      bool enabled = false;
    } gain_controller1;
  };

  // The features |options| asks for (unset ones take the kit's defaults);
  // echo cancellation only when an echo controller is installed.
  static Config ConfigForOptions(const cricket::AudioOptions& options);

  virtual void ApplyConfig(const Config& config) = 0;
  virtual Config GetConfig() const = 0;
  virtual bool has_echo_controller() const = 0;

  // In place; 8, 16, 32 or 48 kHz, 1 or 2 channels, 10 ms.
  virtual int ProcessStream(int16_t* samples,
                            int sample_rate_hz,
                            size_t num_channels) = 0;
  // The far end as it is played out, for the echo canceller.
  virtual int ProcessReverseStream(const int16_t* samples,
                                   int sample_rate_hz,
                                   size_t num_channels) = 0;
  virtual int set_stream_delay_ms(int delay_ms) = 0;

 protected:
  ~AudioProcessing() override {}
};

class AudioProcessingBuilder {
 public:
  AudioProcessingBuilder();
  ~AudioProcessingBuilder();

  AudioProcessingBuilder& SetEchoControlFactory(
      std::unique_ptr<EchoControlFactory> echo_control_factory);
  // Null when the processing library cannot be loaded.
  rtc::scoped_refptr<AudioProcessing> Create();
  rtc::scoped_refptr<AudioProcessing> Create(
      const AudioProcessing::Config& config);

 private:
  std::unique_ptr<EchoControlFactory> echo_control_factory_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_PROCESSING_INCLUDE_AUDIO_PROCESSING_H_
