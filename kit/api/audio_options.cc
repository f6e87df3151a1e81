#include "api/audio_options.h"

#include <sstream>

namespace cricket {
namespace {

void AppendOption(std::ostringstream* out,
                  const char* name,
                  const absl::optional<bool>& value) {
  if (value)
    *out << name << ": " << (*value ? "true" : "false") << ", ";
}

}  // namespace

AudioOptions::AudioOptions() = default;
AudioOptions::~AudioOptions() = default;

AudioOptions AudioOptions::WithDefaults() const {
  AudioOptions result = *this;
  result.echo_cancellation = echo_cancellation.value_or(true);
  result.auto_gain_control = auto_gain_control.value_or(true);
  result.noise_suppression = noise_suppression.value_or(true);
  result.highpass_filter = highpass_filter.value_or(true);
  return result;
}

std::string AudioOptions::ToString() const {
  std::ostringstream out;
  out << "AudioOptions {";
  AppendOption(&out, "aec", echo_cancellation);
  AppendOption(&out, "agc", auto_gain_control);
  AppendOption(&out, "ns", noise_suppression);
  AppendOption(&out, "hf", highpass_filter);
  out << "}";
  return out.str();
}

bool AudioOptions::operator==(const AudioOptions& o) const {
  return echo_cancellation == o.echo_cancellation &&
         auto_gain_control == o.auto_gain_control &&
         noise_suppression == o.noise_suppression &&
         highpass_filter == o.highpass_filter;
}

}  // namespace cricket
