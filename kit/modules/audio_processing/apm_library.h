#ifndef MODULES_AUDIO_PROCESSING_APM_LIBRARY_H_
#define MODULES_AUDIO_PROCESSING_APM_LIBRARY_H_

#include <cstddef>
#include <memory>

namespace webrtc {

// The system's webrtc-audio-processing library, loaded at run time with
// local symbol binding: its classes share names with the kit's, and a
// link-time dependency would let the two bind to each other's symbols.
// Nothing of the library's headers leaks beyond apm_library.cc.
class ApmLibrary {
 public:
  struct Features {
    bool echo_cancellation = false;
    bool noise_suppression = false;
    bool gain_control = false;
    bool high_pass_filter = false;
  };

  // Null when the library is missing or refuses to start.
  static std::unique_ptr<ApmLibrary> Create();
  virtual ~ApmLibrary() = default;

  virtual bool Configure(const Features& features) = 0;
  // Planar float samples in [-1, 1], in place; returns the library's code.
  virtual int ProcessCapture(float* const* channels,
                             size_t samples_per_channel,
                             int sample_rate_hz,
                             size_t num_channels) = 0;
  virtual int ProcessRender(float* const* channels,
                            size_t samples_per_channel,
                            int sample_rate_hz,
                            size_t num_channels) = 0;
  virtual int SetStreamDelayMs(int delay_ms) = 0;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_PROCESSING_APM_LIBRARY_H_
