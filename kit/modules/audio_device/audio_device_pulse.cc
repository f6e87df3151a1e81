#include "modules/audio_device/audio_device_pulse.h"

#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>
#include <string.h>

#include "modules/audio_device/include/pulse_query.h"
#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

const char kApplicationName[] = "ZVRTCStreaming";

using DeviceList = std::vector<AudioDeviceModuleBase::Device>;

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
  if (eol == 0 && info != nullptr) {
    static_cast<DeviceList*>(data)->push_back(
        {info->description ? info->description : info->name, info->name});
  }
}

void OnSourceInfo(pa_context*,
                  const pa_source_info* info,
                  int eol,
                  void* data) {
  // Monitors of sinks are not microphones.
  if (eol == 0 && info != nullptr &&
      info->monitor_of_sink == PA_INVALID_INDEX) {
    static_cast<DeviceList*>(data)->push_back(
        {info->description ? info->description : info->name, info->name});
  }
}

pa_sample_spec SampleSpec(int channels) {
  pa_sample_spec spec;
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = AudioDeviceModuleBase::kSampleRateHz;
  spec.channels = static_cast<uint8_t>(channels);
  return spec;
}

// About 40 ms of latency, asked for in 10 ms pieces.
pa_buffer_attr BufferAttributes(int channels) {
  const uint32_t block_bytes =
      AudioDeviceModuleBase::kSampleRateHz / 100 * channels * sizeof(int16_t);
  pa_buffer_attr attributes;
  attributes.maxlength = block_bytes * 8;
  attributes.tlength = block_bytes * 4;
  attributes.prebuf = block_bytes * 2;
  attributes.minreq = block_bytes;
  attributes.fragsize = block_bytes;
  return attributes;
}

void SignalLoop(pa_context*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void SignalStream(pa_stream*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

pa_simple* OpenStream(pa_stream_direction_t direction,
                      const std::string& device,
                      int channels) {
  pa_sample_spec spec = SampleSpec(channels);
  pa_buffer_attr attributes = BufferAttributes(channels);
  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, kApplicationName, direction,
                    device.empty() ? nullptr : device.c_str(),
                    direction == PA_STREAM_RECORD ? "capture" : "playout",
                    &spec, nullptr, &attributes, &error);
  if (stream == nullptr) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioDevicePulse pa_simple_new failed: "
                      << pa_strerror(error);
  }
  return stream;
}

}  // namespace

rtc::scoped_refptr<AudioDevicePulse> AudioDevicePulse::Create() {
  return new rtc::RefCountedObject<AudioDevicePulse>();
}

bool AudioDevicePulse::ServerAvailable() {
  PulseQuery query;
  return query.ready();
}

AudioDevicePulse::AudioDevicePulse() = default;

AudioDevicePulse::~AudioDevicePulse() {
  StopAll();
}

int32_t AudioDevicePulse::ActiveAudioLayer(AudioLayer* audio_layer) const {
  *audio_layer = kLinuxPulseAudio;
  return 0;
}

bool AudioDevicePulse::InitBackend() {
  if (!ServerAvailable()) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioDevicePulse no PulseAudio server";
    return false;
  }
  return true;
}

std::vector<AudioDeviceModuleBase::Device> AudioDevicePulse::ListDevices(
    bool playout) {
  DeviceList devices;
  PulseQuery query;
  if (!query.ready())
    return devices;
  pa_operation* operation =
      playout
          ? pa_context_get_sink_info_list(query.context(), OnSinkInfo, &devices)
          : pa_context_get_source_info_list(query.context(), OnSourceInfo,
                                            &devices);
  query.Wait(operation);
  return devices;
}

bool AudioDevicePulse::OpenCapture(const std::string& device, int channels) {
  capture_channels_ = channels;
  capture_ = OpenStream(PA_STREAM_RECORD, device, channels);
  return capture_ != nullptr;
}

bool AudioDevicePulse::ReadCaptureBlock(int16_t* samples, size_t frames) {
  int error = 0;
  return pa_simple_read(capture_, samples,
                        frames * capture_channels_ * sizeof(int16_t),
                        &error) >= 0;
}

void AudioDevicePulse::CloseCapture() {
  if (capture_ != nullptr)
    pa_simple_free(capture_);
  capture_ = nullptr;
}

bool AudioDevicePulse::OpenPlayout(const std::string& device, int channels) {
  playout_channels_ = channels;
  next_playout_us_ = 0;
  playout_loop_ = pa_threaded_mainloop_new();
  if (playout_loop_ == nullptr || pa_threaded_mainloop_start(playout_loop_) < 0)
    return false;
  pa_threaded_mainloop_lock(playout_loop_);
  playout_context_ = pa_context_new(pa_threaded_mainloop_get_api(playout_loop_),
                                    kApplicationName);
  bool ok = playout_context_ != nullptr;
  if (ok) {
    pa_context_set_state_callback(playout_context_, SignalLoop, playout_loop_);
    ok = pa_context_connect(playout_context_, nullptr, PA_CONTEXT_NOAUTOSPAWN,
                            nullptr) >= 0;
  }
  while (ok && pa_context_get_state(playout_context_) != PA_CONTEXT_READY) {
    ok = PA_CONTEXT_IS_GOOD(pa_context_get_state(playout_context_));
    if (ok)
      pa_threaded_mainloop_wait(playout_loop_);
  }
  if (ok) {
    pa_sample_spec spec = SampleSpec(channels);
    playout_ = pa_stream_new(playout_context_, "playout", &spec, nullptr);
    ok = playout_ != nullptr;
  }
  if (ok) {
    pa_stream_set_state_callback(playout_, SignalStream, playout_loop_);
    pa_buffer_attr attributes = BufferAttributes(channels);
    ok = pa_stream_connect_playback(
             playout_, device.empty() ? nullptr : device.c_str(), &attributes,
             static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                            PA_STREAM_AUTO_TIMING_UPDATE |
                                            PA_STREAM_INTERPOLATE_TIMING),
             nullptr, nullptr) >= 0;
  }
  while (ok && pa_stream_get_state(playout_) != PA_STREAM_READY) {
    ok = PA_STREAM_IS_GOOD(pa_stream_get_state(playout_));
    if (ok)
      pa_threaded_mainloop_wait(playout_loop_);
  }
  pa_threaded_mainloop_unlock(playout_loop_);
  if (!ok) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioDevicePulse cannot open playout on \""
                      << device << "\"";
  }
  return ok;
}

bool AudioDevicePulse::WritePlayoutBlock(const int16_t* samples,
                                         size_t frames) {
  WaitForNextBlock(&next_playout_us_);
  const size_t bytes = frames * playout_channels_ * sizeof(int16_t);
  pa_threaded_mainloop_lock(playout_loop_);
  const bool ready = pa_stream_get_state(playout_) == PA_STREAM_READY;
  // A full stream drops the block: playout keeps real time.
  if (ready && pa_stream_writable_size(playout_) >= bytes)
    pa_stream_write(playout_, samples, bytes, nullptr, 0, PA_SEEK_RELATIVE);
  pa_threaded_mainloop_unlock(playout_loop_);
  return ready;
}

void AudioDevicePulse::ClosePlayout() {
  if (playout_loop_ == nullptr)
    return;
  pa_threaded_mainloop_lock(playout_loop_);
  if (playout_ != nullptr) {
    pa_stream_disconnect(playout_);
    pa_stream_unref(playout_);
    playout_ = nullptr;
  }
  if (playout_context_ != nullptr) {
    pa_context_disconnect(playout_context_);
    pa_context_unref(playout_context_);
    playout_context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(playout_loop_);
  pa_threaded_mainloop_stop(playout_loop_);
  pa_threaded_mainloop_free(playout_loop_);
  playout_loop_ = nullptr;
}

}  // namespace webrtc
