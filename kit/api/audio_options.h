#ifndef API_AUDIO_OPTIONS_H_
#define API_AUDIO_OPTIONS_H_

#include <string>

#include "absl/types/optional.h"

namespace cricket {

// Capture-path options of a local audio source. Unset members take the
// kit's defaults: echo cancellation, noise suppression, automatic gain
// control and the high-pass filter on.
struct AudioOptions {
  AudioOptions();
  ~AudioOptions();

  // Fills every unset member with the kit's default.
  AudioOptions WithDefaults() const;
  std::string ToString() const;

  bool operator==(const AudioOptions& o) const;
  bool operator!=(const AudioOptions& o) const { return !(*this == o); }

  absl::optional<bool> echo_cancellation;
  absl::optional<bool> auto_gain_control;
  absl::optional<bool> noise_suppression;
  absl::optional<bool> highpass_filter;
};

}  // namespace cricket

#endif  // API_AUDIO_OPTIONS_H_
