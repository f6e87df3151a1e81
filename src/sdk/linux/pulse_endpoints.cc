/*
 * Answers single questions to the PulseAudio server synchronously. Each function opens its own
 * PulseQuery, starts one request and waits for it, while a callback copies the reply into a struct
 * on the function's stack. The copying must happen in the callback, since the server's info is
 * valid only during that call.
 */
#include "src/sdk/linux/pulse_endpoints.h"

#include <pulse/pulseaudio.h>

#include "modules/audio_device/include/pulse_query.h"

namespace zelvo {
namespace {

struct Defaults {
  std::string sink;
  std::string source;
  bool found = false;
};

// Carries the caller's output through the callback's untyped pointer; found tells a real answer
// from a list that ended without one.
struct Lookup {
  PulseEndpoint* out;
  bool found = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
  Defaults* defaults = static_cast<Defaults*>(data);
  if (info == nullptr)
    return;
  defaults->sink = info->default_sink_name ? info->default_sink_name : "";
  defaults->source = info->default_source_name ? info->default_source_name : "";
  defaults->found = true;
}

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
  Lookup* lookup = static_cast<Lookup*>(data);
  // The closing call of a lookup, also the one for an unknown name, has eol set and no info; it
  // must leave found as it is.
  if (eol != 0 || info == nullptr)
    return;
  lookup->out->name = info->name;
  lookup->out->description = info->description ? info->description : "";
  lookup->out->monitor_source =
      info->monitor_source_name ? info->monitor_source_name : "";
  lookup->out->spec = info->sample_spec;
  lookup->out->channel_map = info->channel_map;
  lookup->found = true;
}

void OnSourceInfo(pa_context*,
                  const pa_source_info* info,
                  int eol,
                  void* data) {
  Lookup* lookup = static_cast<Lookup*>(data);
  if (eol != 0 || info == nullptr)
    return;
  // Leaves monitor_source alone, so an endpoint object used before keeps its old value there.
  lookup->out->name = info->name;
  lookup->out->description = info->description ? info->description : "";
  lookup->out->spec = info->sample_spec;
  lookup->out->channel_map = info->channel_map;
  lookup->found = true;
}

}  // namespace

// Either output may be null when the caller does not need it; both stay untouched on failure. A
// server without a default gives an empty name.
bool GetPulseDefaults(std::string* default_sink, std::string* default_source) {
  webrtc::PulseQuery query;
  if (!query.ready())
    return false;
  Defaults defaults;
  // A finished request is not enough: the callback may have been given no info, which leaves found
  // false.
  if (!query.Wait(pa_context_get_server_info(query.context(), OnServerInfo,
                                             &defaults)) ||
      !defaults.found) {
    return false;
  }
  if (default_sink != nullptr)
    *default_sink = defaults.sink;
  if (default_source != nullptr)
    *default_source = defaults.source;
  return true;
}

bool GetPulseEndpoint(bool sink, const std::string& name, PulseEndpoint* out) {
  webrtc::PulseQuery query;
  if (!query.ready() || name.empty())
    return false;
  // The callback writes into this local, so the wait below must finish before the function
  // returns.
  Lookup lookup{out};
  pa_operation* operation =
      sink ? pa_context_get_sink_info_by_name(query.context(), name.c_str(),
                                              OnSinkInfo, &lookup)
           : pa_context_get_source_info_by_name(query.context(), name.c_str(),
                                                OnSourceInfo, &lookup);
  return query.Wait(operation) && lookup.found;
}

}  // namespace zelvo
