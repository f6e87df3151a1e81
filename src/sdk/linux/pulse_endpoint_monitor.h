#ifndef SRC_SDK_LINUX_PULSE_ENDPOINT_MONITOR_H_
#define SRC_SDK_LINUX_PULSE_ENDPOINT_MONITOR_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

struct pa_context;
struct pa_mainloop;

namespace zelvo {

// Hears PulseAudio sinks and sources (monitors of sinks excluded) appear and
// disappear, and reports each as an endpoint state: kAudioDeviceActive when
// it appears, kAudioDeviceNotPresent when it goes, kAudioDeviceUnplugged
// while its active port has nothing plugged in (and active again after). Runs
// its own connection on its own thread "ZVPulseMonitor", which makes every
// callback, with no lock held.
class PulseEndpointMonitor {
 public:
  using Callback =
      std::function<void(const std::string& endpoint_id, int new_state)>;

  // Null when no server answers.
  static std::unique_ptr<PulseEndpointMonitor> Create(Callback callback);
  ~PulseEndpointMonitor();
  PulseEndpointMonitor(const PulseEndpointMonitor&) = delete;
  PulseEndpointMonitor& operator=(const PulseEndpointMonitor&) = delete;

  // True once the endpoints present at start are known and the
  // subscription is in place (for the tests).
  bool subscribed() const { return subscribed_.load(); }

 private:
  explicit PulseEndpointMonitor(Callback callback);
  bool Connect();
  void Run();
  void OnContextReady();
  struct Endpoint {
    std::string name;
    int state;
  };
  void OnEndpoint(bool sink,
                  uint32_t index,
                  const char* name,
                  bool monitor,
                  int state);

  static void OnSubscribe(pa_context* context,
                          int event,
                          uint32_t index,
                          void* self);

  const Callback callback_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::atomic<bool> quit_{false};
  std::atomic<bool> subscribed_{false};
  // Used on the monitor thread only. Removal events carry only the index.
  std::map<uint32_t, Endpoint> sinks_;
  std::map<uint32_t, Endpoint> sources_;
  int pending_lists_ = 0;
  std::thread thread_;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_PULSE_ENDPOINT_MONITOR_H_
