/*
 * Declares the AudioProcessing implementation that owns the processing library and the scratch
 * planes its stream calls work on. Objects come from Create, are reference counted, and serialise
 * configuration, delay and both stream directions on one lock.
 */
#ifndef MODULES_AUDIO_PROCESSING_SYSTEM_AUDIO_PROCESSING_H_
#define MODULES_AUDIO_PROCESSING_SYSTEM_AUDIO_PROCESSING_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/scoped_refptr.h"
#include "modules/audio_processing/apm_library.h"
#include "modules/audio_processing/include/audio_processing.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// AudioProcessing over the system's processing library. Capture and render
// run under one lock: the library's stream calls must not overlap.
class SystemAudioProcessing : public AudioProcessing {
 public:
  static rtc::scoped_refptr<SystemAudioProcessing> Create(
      std::unique_ptr<ApmLibrary> library,
      bool has_echo_controller,
      const Config& config);

  void ApplyConfig(const Config& config) override;
  Config GetConfig() const override;
  bool has_echo_controller() const override;
  int ProcessStream(int16_t* samples,
                    int sample_rate_hz,
                    size_t num_channels) override;
  int ProcessReverseStream(const int16_t* samples,
                           int sample_rate_hz,
                           size_t num_channels) override;
  int set_stream_delay_ms(int delay_ms) override;

 protected:
  // Protected because Create wraps the class in rtc::RefCountedObject, which derives from it and
  // supplies the counting.
  SystemAudioProcessing(std::unique_ptr<ApmLibrary> library,
                        bool has_echo_controller,
                        const Config& config);
  ~SystemAudioProcessing() override;

 private:
  // Deinterleaves |samples| into planes_; false for unsupported formats.
  bool LoadPlanes(const int16_t* samples,
                  int sample_rate_hz,
                  size_t num_channels);

  const std::unique_ptr<ApmLibrary> library_;
  const bool has_echo_controller_;
  // Guards config_, the planes and the calls into library_; mutable so that the const GetConfig
  // can take it. has_echo_controller_ is const and is read without it.
  mutable rtc::CriticalSection crit_;
  Config config_;
  // Scratch for one call, kept as members so that blocks of an unchanged format reuse the storage.
  // plane_pointers_ points into these vectors and must be refreshed after a resize.
  std::vector<std::vector<float>> planes_;
  std::vector<float*> plane_pointers_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_PROCESSING_SYSTEM_AUDIO_PROCESSING_H_
