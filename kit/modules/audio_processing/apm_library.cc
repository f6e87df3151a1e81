// Only this file sees the library's own declarations; see apm_library.h.
#include "modules/audio_processing/apm_library.h"

#include <dlfcn.h>

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace webrtc {
namespace {

const char kLibraryName[] = "libwebrtc_audio_processing.so.1";
// webrtc::AudioProcessing::Create(const webrtc::Config&)
const char kCreateSymbol[] = "_ZN6webrtc15AudioProcessing6CreateERKNS_6ConfigE";

using CreateFunction = AudioProcessing* (*)(const Config&);

class LoadedApm : public ApmLibrary {
 public:
  LoadedApm(void* handle, AudioProcessing* apm) : handle_(handle), apm_(apm) {}

  ~LoadedApm() override {
    delete apm_;
    dlclose(handle_);
  }

  bool Configure(const Features& features) override {
    bool ok = apm_->echo_cancellation()->enable_drift_compensation(false) ==
              AudioProcessing::kNoError;
    ok &= apm_->echo_cancellation()->set_suppression_level(
              EchoCancellation::kHighSuppression) == AudioProcessing::kNoError;
    ok &= apm_->echo_cancellation()->Enable(features.echo_cancellation) ==
          AudioProcessing::kNoError;
    ok &= apm_->noise_suppression()->set_level(NoiseSuppression::kHigh) ==
          AudioProcessing::kNoError;
    ok &= apm_->noise_suppression()->Enable(features.noise_suppression) ==
          AudioProcessing::kNoError;
    ok &= apm_->gain_control()->set_mode(GainControl::kAdaptiveDigital) ==
          AudioProcessing::kNoError;
    ok &= apm_->gain_control()->Enable(features.gain_control) ==
          AudioProcessing::kNoError;
    ok &= apm_->high_pass_filter()->Enable(features.high_pass_filter) ==
          AudioProcessing::kNoError;
    return ok;
  }

  int ProcessCapture(float* const* channels,
                     size_t samples_per_channel,
                     int sample_rate_hz,
                     size_t num_channels) override {
    const StreamConfig config(sample_rate_hz, static_cast<int>(num_channels));
    return apm_->ProcessStream(channels, config, config, channels);
  }

  int ProcessRender(float* const* channels,
                    size_t samples_per_channel,
                    int sample_rate_hz,
                    size_t num_channels) override {
    const StreamConfig config(sample_rate_hz, static_cast<int>(num_channels));
    return apm_->ProcessReverseStream(channels, config, config, channels);
  }

  int SetStreamDelayMs(int delay_ms) override {
    return apm_->set_stream_delay_ms(delay_ms);
  }

 private:
  void* const handle_;
  AudioProcessing* const apm_;
};

}  // namespace

std::unique_ptr<ApmLibrary> ApmLibrary::Create() {
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    return nullptr;
  auto create = reinterpret_cast<CreateFunction>(dlsym(handle, kCreateSymbol));
  if (create == nullptr) {
    dlclose(handle);
    return nullptr;
  }
  Config config;
  // The far-end delay is not measured precisely here; let the canceller
  // find it.
  config.Set<DelayAgnostic>(new DelayAgnostic(true));
  config.Set<ExtendedFilter>(new ExtendedFilter(true));
  AudioProcessing* apm = create(config);
  if (apm == nullptr) {
    dlclose(handle);
    return nullptr;
  }
  return std::make_unique<LoadedApm>(handle, apm);
}

}  // namespace webrtc
