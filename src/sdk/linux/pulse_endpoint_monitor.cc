/*
 * Follows PulseAudio endpoints over a connection of its own and turns server events into state
 * callbacks. Create connects and sends the subscription and the two initial list requests on the
 * caller's thread; from then on Run drives the main loop on the monitor thread, where the replies
 * and events arrive. The initial lists fill the maps silently; later events go through
 * OnSubscribe, which handles removals from the maps at once and asks the server for details of the
 * rest, whose answers end in OnEndpoint.
 */
#include "src/sdk/linux/pulse_endpoint_monitor.h"

#include <pthread.h>
#include <pulse/mainloop.h>
#include <pulse/pulseaudio.h>

#include <utility>

#include "rtc_base/logging.h"
#include "zvrtc/zv_types.h"

namespace zelvo {
namespace {

// An endpoint whose active port has nothing plugged in (headphones pulled
// out) is unplugged; any other is active.
template <typename Port>
int StateOf(const Port* active_port) {
  // An endpoint without ports, or one whose port cannot tell whether something is plugged in,
  // counts as active.
  return active_port != nullptr &&
                 active_port->available == PA_PORT_AVAILABLE_NO
             ? kAudioDeviceUnplugged
             : kAudioDeviceActive;
}

}  // namespace

std::unique_ptr<PulseEndpointMonitor> PulseEndpointMonitor::Create(
    Callback callback) {
  std::unique_ptr<PulseEndpointMonitor> monitor(
      new PulseEndpointMonitor(std::move(callback)));
  // On failure the destructor frees whatever part of the connection was made.
  if (!monitor->Connect())
    return nullptr;
  // The thread starts only after Connect has returned, so the loop, which is not thread-safe, is
  // never run by two threads at once.
  monitor->thread_ = std::thread([raw = monitor.get()] { raw->Run(); });
  return monitor;
}

PulseEndpointMonitor::PulseEndpointMonitor(Callback callback)
    : callback_(std::move(callback)) {}

// Must not run on the monitor thread, so not from within the callback: the join would wait for
// itself.
PulseEndpointMonitor::~PulseEndpointMonitor() {
  // The flag is set before the wakeup, so that the woken loop sees it; otherwise Run could go back
  // to waiting for an event that may not come.
  quit_.store(true);
  if (loop_ != nullptr)
    pa_mainloop_wakeup(loop_);
  if (thread_.joinable())
    thread_.join();
  if (context_ != nullptr) {
    // The context and loop are touched only after the join, when nothing else uses them; the loop
    // goes last because the context runs on its API.
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr)
    pa_mainloop_free(loop_);
}

bool PulseEndpointMonitor::Connect() {
  loop_ = pa_mainloop_new();
  if (loop_ == nullptr)
    return false;
  context_ =
      pa_context_new(pa_mainloop_get_api(loop_), "ZVRTCStreaming monitor");
  if (context_ == nullptr ||
      pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
          0) {
    return false;
  }
  // Each iteration blocks until something happens, so this waits without spinning until the
  // context is ready or has failed or ended.
  while (true) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY)
      break;
    if (!PA_CONTEXT_IS_GOOD(state) ||
        pa_mainloop_iterate(loop_, 1, nullptr) < 0)
      return false;
  }
  OnContextReady();
  return true;
}

void PulseEndpointMonitor::OnContextReady() {
  pa_context_set_subscribe_callback(
      context_,
      [](pa_context* context, pa_subscription_event_type_t event,
         uint32_t index, void* self) {
        OnSubscribe(context, static_cast<int>(event), index, self);
      },
      this);
  // Subscribing before listing means that an endpoint appearing while the lists are on their way
  // still raises an event.
  pa_operation* subscription = pa_context_subscribe(
      context_,
      static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                          PA_SUBSCRIPTION_MASK_SOURCE),
      nullptr, nullptr);
  if (subscription != nullptr)
    pa_operation_unref(subscription);
  // The endpoints present now are known, not reported.
  pending_lists_ = 2;
  pa_operation* sinks = pa_context_get_sink_info_list(
      context_,
      [](pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* monitor = static_cast<PulseEndpointMonitor*>(self);
        // A list callback runs once for each entry with eol 0 and once more at the end, or on an
        // error, with eol set and no entry, so eol is tested before info is read. The two lists
        // take the count from 2 to 1 to 0, and the one that finishes last sets subscribed_.
        if (eol != 0) {
          if (--monitor->pending_lists_ == 0)
            monitor->subscribed_.store(true);
          return;
        }
        monitor->sinks_[info->index] = {info->name, StateOf(info->active_port)};
      },
      this);
  if (sinks != nullptr)
    pa_operation_unref(sinks);
  pa_operation* sources = pa_context_get_source_info_list(
      context_,
      [](pa_context*, const pa_source_info* info, int eol, void* self) {
        auto* monitor = static_cast<PulseEndpointMonitor*>(self);
        if (eol != 0) {
          if (--monitor->pending_lists_ == 0)
            monitor->subscribed_.store(true);
          return;
        }
        // Monitors of sinks stay out of the map, so their later removal finds no entry and is not
        // reported.
        if (info->monitor_of_sink == PA_INVALID_INDEX) {
          monitor->sources_[info->index] = {info->name,
                                            StateOf(info->active_port)};
        }
      },
      this);
  if (sources != nullptr)
    pa_operation_unref(sources);
}

void PulseEndpointMonitor::Run() {
  pthread_setname_np(pthread_self(), "ZVPulseMonitor");
  while (!quit_.load()) {
    // Blocks until an event or the destructor's wakeup; an error ends the thread, and with it the
    // reports.
    if (pa_mainloop_iterate(loop_, 1, nullptr) < 0)
      break;
  }
}

void PulseEndpointMonitor::OnSubscribe(pa_context* context,
                                       int event,
                                       uint32_t index,
                                       void* self) {
  auto* monitor = static_cast<PulseEndpointMonitor*>(self);
  // One value holds both parts: 0x21 gives facility 0x01, a source, and type 0x20, a removal.
  const int facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const int type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if (facility != PA_SUBSCRIPTION_EVENT_SINK &&
      facility != PA_SUBSCRIPTION_EVENT_SOURCE) {
    return;
  }
  const bool sink = facility == PA_SUBSCRIPTION_EVENT_SINK;
  if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
    std::map<uint32_t, Endpoint>& endpoints =
        sink ? monitor->sinks_ : monitor->sources_;
    auto it = endpoints.find(index);
    if (it == endpoints.end())
      return;
    // Copied, because erasing the entry destroys the name that the callback needs.
    const std::string name = it->second.name;
    endpoints.erase(it);
    monitor->callback_(name, kAudioDeviceNotPresent);
    return;
  }
  // New endpoints, and changed ones whose port may have been unplugged or
  // plugged in again.
  if (type != PA_SUBSCRIPTION_EVENT_NEW && type != PA_SUBSCRIPTION_EVENT_CHANGE)
    return;
  // The event has only an index, so name and port are asked for. The answer comes in a later loop
  // iteration; if the endpoint has gone by then, it carries no info and nothing is recorded.
  pa_operation* operation =
      sink
          ? pa_context_get_sink_info_by_index(
                context, index,
                [](pa_context*, const pa_sink_info* info, int eol, void* self) {
                  if (eol == 0 && info != nullptr) {
                    static_cast<PulseEndpointMonitor*>(self)->OnEndpoint(
                        true, info->index, info->name, false,
                        StateOf(info->active_port));
                  }
                },
                monitor)
          : pa_context_get_source_info_by_index(
                context, index,
                [](pa_context*, const pa_source_info* info, int eol,
                   void* self) {
                  if (eol == 0 && info != nullptr) {
                    static_cast<PulseEndpointMonitor*>(self)->OnEndpoint(
                        false, info->index, info->name,
                        info->monitor_of_sink != PA_INVALID_INDEX,
                        StateOf(info->active_port));
                  }
                },
                monitor);
  // Gives up only this reference; the request itself goes on.
  if (operation != nullptr)
    pa_operation_unref(operation);
}

void PulseEndpointMonitor::OnEndpoint(bool sink,
                                      uint32_t index,
                                      const char* name,
                                      bool monitor,
                                      int state) {
  if (monitor || name == nullptr)
    return;
  std::map<uint32_t, Endpoint>& endpoints = sink ? sinks_ : sources_;
  auto it = endpoints.find(index);
  // Only a different state is reported: pulling out headphones turns active into unplugged and
  // passes, while a volume change leaves the state equal and stops here.
  if (it != endpoints.end() && it->second.state == state)
    return;  // A change of volume or the like.
  endpoints[index] = {name, state};
  callback_(name, state);
}

}  // namespace zelvo
