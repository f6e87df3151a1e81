#ifndef SRC_SDK_LINUX_PULSE_ENDPOINTS_H_
#define SRC_SDK_LINUX_PULSE_ENDPOINTS_H_

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <string>

namespace zelvo {

// A PulseAudio sink or source as the platform code needs it.
struct PulseEndpoint {
  std::string name;  // the endpoint identifier the audio device module uses
  std::string description;
  std::string monitor_source;  // sinks only
  pa_sample_spec spec = {};
  pa_channel_map channel_map = {};
};

// The server's default sink and source names. False without a server.
bool GetPulseDefaults(std::string* default_sink, std::string* default_source);

// The sink (or source) called `name`. False when there is none.
bool GetPulseEndpoint(bool sink, const std::string& name, PulseEndpoint* out);

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_PULSE_ENDPOINTS_H_
