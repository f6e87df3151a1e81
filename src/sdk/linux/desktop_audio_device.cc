#include "src/sdk/linux/desktop_audio_device.h"

#include <pulse/pulseaudio.h>
#include <samplerate.h>
#include <string.h>

#include <bitset>
#include <utility>

#include "rtc_base/logging.h"
#include "src/sdk/linux/pulse_endpoints.h"

namespace zelvo {
namespace {

constexpr char kDefaultDevice[] = "Default";
constexpr float kTwoThirds = 0.6666667f;
constexpr float kMinusThreeDb = 0.70710677f;
constexpr float kSurroundScale = 0.45308182f;

struct PositionBit {
  pa_channel_position_t position;
  uint32_t bit;
};

constexpr PositionBit kPositionBits[] = {
    {PA_CHANNEL_POSITION_FRONT_LEFT, DesktopAudioDevice::kFrontLeft},
    {PA_CHANNEL_POSITION_FRONT_RIGHT, DesktopAudioDevice::kFrontRight},
    {PA_CHANNEL_POSITION_FRONT_CENTER, DesktopAudioDevice::kFrontCenter},
    {PA_CHANNEL_POSITION_LFE, DesktopAudioDevice::kLowFrequency},
    {PA_CHANNEL_POSITION_REAR_LEFT, DesktopAudioDevice::kBackLeft},
    {PA_CHANNEL_POSITION_REAR_RIGHT, DesktopAudioDevice::kBackRight},
    {PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
     DesktopAudioDevice::kFrontLeftOfCenter},
    {PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
     DesktopAudioDevice::kFrontRightOfCenter},
    {PA_CHANNEL_POSITION_REAR_CENTER, DesktopAudioDevice::kBackCenter},
    {PA_CHANNEL_POSITION_SIDE_LEFT, DesktopAudioDevice::kSideLeft},
    {PA_CHANNEL_POSITION_SIDE_RIGHT, DesktopAudioDevice::kSideRight},
};

// The channel mask of a PulseAudio layout; 0 when a position has no bit or
// comes twice.
uint32_t MaskOf(const pa_channel_map& map) {
  uint32_t mask = 0;
  for (int i = 0; i < map.channels; ++i) {
    uint32_t bit = 0;
    for (const PositionBit& entry : kPositionBits) {
      if (entry.position == map.map[i])
        bit = entry.bit;
    }
    if (bit == 0 || (mask & bit) != 0)
      return 0;
    mask |= bit;
  }
  return mask;
}

// The layout of `mask` with its channels in mask-bit order, the order the
// stereo reduction reads them in.
pa_channel_map MapOf(uint32_t mask) {
  pa_channel_map map;
  pa_channel_map_init(&map);
  for (const PositionBit& entry : kPositionBits) {
    if ((mask & entry.bit) != 0)
      map.map[map.channels++] = entry.position;
  }
  return map;
}

void SignalLoop(pa_context*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void SignalStream(pa_stream*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

DesktopAudioDevice::DesktopAudioDevice() {
  pending_.reserve(131072);
}

DesktopAudioDevice::~DesktopAudioDevice() {
  Stop();
}

bool DesktopAudioDevice::HasStereoReduction(int channels,
                                            uint32_t channel_mask) {
  if (channels == 1 || channels == 2)
    return true;
  if (static_cast<int>(std::bitset<32>(channel_mask).count()) != channels)
    return false;
  switch (channel_mask) {
    case 0x0B:
    case 0x0F:
    case 0x107:
    case 0x33:
    case 0x3B:
    case 0x3F:
    case 0x60F:
    case 0xFF:
    case 0x63F:
      return true;
    default:
      return false;
  }
}

void DesktopAudioDevice::ToStereo(const float* in,
                                  size_t frames,
                                  int channels,
                                  uint32_t channel_mask,
                                  float* out) {
  const bool reduced = HasStereoReduction(channels, channel_mask);
  for (size_t i = 0; i < frames; ++i) {
    const float* ch = in + i * channels;
    float left = ch[0];
    float right = channels == 1 ? ch[0] : ch[1];
    if (channels > 2 && reduced) {
      switch (channel_mask) {
        case 0x33:
          left = (ch[0] + 0.5f * ch[2]) * kTwoThirds;
          right = (ch[1] + 0.5f * ch[3]) * kTwoThirds;
          break;
        case 0x3B:
          left = (ch[0] + 0.5f * ch[3]) * kTwoThirds;
          right = (ch[1] + 0.5f * ch[4]) * kTwoThirds;
          break;
        case 0x3F:
        case 0x60F:
        case 0xFF:
          left =
              (ch[0] + 0.5f * ch[2] + kMinusThreeDb * ch[4]) * kSurroundScale;
          right =
              (ch[1] + 0.5f * ch[2] + kMinusThreeDb * ch[5]) * kSurroundScale;
          break;
        case 0x63F:
          left = (ch[0] + 0.5f * ch[2] + kMinusThreeDb * (ch[4] + ch[6]) / 2) *
                 kSurroundScale;
          right = (ch[1] + 0.5f * ch[2] + kMinusThreeDb * (ch[5] + ch[7]) / 2) *
                  kSurroundScale;
          break;
        default:  // Front left and right, the rest dropped.
          break;
      }
    }
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}

bool DesktopAudioDevice::Init(bool loopback,
                              int capture_rate,
                              const std::string& device_id) {
  capture_rate_ = capture_rate;
  device_id_ = device_id;
  PulseEndpoint endpoint;
  std::string name = device_id;
  if (device_id == kDefaultDevice) {
    std::string default_sink;
    std::string default_source;
    if (!GetPulseDefaults(&default_sink, &default_source))
      return false;
    name = loopback ? default_sink : default_source;
  }
  if (!GetPulseEndpoint(loopback, name, &endpoint))
    return false;
  source_name_ = loopback ? endpoint.monitor_source : endpoint.name;
  if (source_name_.empty() || endpoint.spec.rate == 0 || capture_rate <= 0)
    return false;
  device_name_ = endpoint.description;

  channels_ = endpoint.channel_map.channels;
  channel_mask_ = MaskOf(endpoint.channel_map);
  if (!HasStereoReduction(channels_, channel_mask_)) {
    // PulseAudio reduces layouts we have no row for.
    channels_ = 2;
    channel_mask_ = kFrontLeft | kFrontRight;
  }
  mix_rate_ = static_cast<int>(endpoint.spec.rate);
  frames_per_10ms_ = static_cast<uint32_t>(mix_rate_ / 100);

  ratio_ = static_cast<double>(capture_rate_) / mix_rate_;
  if (resampler_ != nullptr) {
    src_delete(resampler_);
    resampler_ = nullptr;
  }
  if (ratio_ != 1.0) {
    int error = 0;
    resampler_ = src_new(SRC_SINC_FASTEST, 2, &error);
    if (resampler_ == nullptr)
      return false;
  }
  initialized_ = true;
  return true;
}

bool DesktopAudioDevice::Start() {
  if (!initialized_)
    return false;
  if (loop_ != nullptr)
    return true;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr)
    return false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_),
                            "ZVRTCStreaming desktop audio");
  if (context_ == nullptr) {
    ReleaseStream();
    return false;
  }
  pa_context_set_state_callback(context_, SignalLoop, loop_);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
          0 ||
      pa_threaded_mainloop_start(loop_) < 0) {
    ReleaseStream();
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  bool ok = true;
  while (ok && pa_context_get_state(context_) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
      ok = false;
    else
      pa_threaded_mainloop_wait(loop_);
  }
  if (ok) {
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<uint32_t>(mix_rate_);
    spec.channels = static_cast<uint8_t>(channels_);
    pa_channel_map map = MapOf(channel_mask_);
    if (channels_ == 1)
      pa_channel_map_init_mono(&map);
    stream_ = pa_stream_new(context_, "desktop audio", &spec, &map);
    ok = stream_ != nullptr;
  }
  if (ok) {
    pa_stream_set_state_callback(stream_, SignalStream, loop_);
    pa_stream_set_read_callback(stream_, OnStreamReadable, this);
    pa_buffer_attr attributes;
    memset(&attributes, 0xff, sizeof(attributes));
    attributes.fragsize = frames_per_10ms_ * channels_ * sizeof(float);
    ok = pa_stream_connect_record(stream_, source_name_.c_str(), &attributes,
                                  PA_STREAM_ADJUST_LATENCY) == 0;
  }
  while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
      ok = false;
    else
      pa_threaded_mainloop_wait(loop_);
  }
  pa_threaded_mainloop_unlock(loop_);
  if (!ok) {
    RTC_LOG(LS_ERROR) << "zelvo::DesktopAudioDevice::Start cannot record "
                      << source_name_;
    ReleaseStream();
  }
  return ok;
}

void DesktopAudioDevice::Stop() {
  ReleaseStream();
  if (resampler_ != nullptr) {
    src_delete(resampler_);
    resampler_ = nullptr;
  }
  initialized_ = false;
}

void DesktopAudioDevice::ReleaseStream() {
  if (loop_ != nullptr)
    pa_threaded_mainloop_stop(loop_);
  // The main-loop thread has ended: nothing calls back any more.
  if (stream_ != nullptr) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  if (loop_ != nullptr) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

void DesktopAudioDevice::OnStreamReadable(pa_stream* stream,
                                          size_t,
                                          void* self) {
  DesktopAudioDevice* device = static_cast<DesktopAudioDevice*>(self);
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
      return;
    // A hole in the stream has no data: nothing to keep.
    if (data != nullptr) {
      device->OnPacket(static_cast<const float*>(data),
                       bytes / (sizeof(float) * device->channels_));
    }
    pa_stream_drop(stream);
  }
}

void DesktopAudioDevice::OnPacket(const float* samples, size_t frames) {
  const int bytes = ConvertPacket(samples, frames);
  if (bytes > 0)
    AppendPending(reinterpret_cast<const uint8_t*>(pcm_.data()), bytes);
}

int DesktopAudioDevice::ConvertPacket(const float* samples, size_t frames) {
  if (!initialized_ || frames == 0 || channels_ == 0)
    return -1;
  stereo_.resize(frames * 2);
  ToStereo(samples, frames, channels_, channel_mask_, stereo_.data());
  if (resampler_ == nullptr) {
    pcm_.resize(frames * 2);
    src_float_to_short_array(stereo_.data(), pcm_.data(),
                             static_cast<int>(frames * 2));
    return static_cast<int>(frames * 4);
  }
  // Room beyond the exact ratio, so that the converter always takes the
  // whole packet instead of leaving some of it unread.
  const size_t out_frames = static_cast<size_t>(frames * ratio_) + 64;
  resampled_.resize(out_frames * 2);
  SRC_DATA data;
  memset(&data, 0, sizeof(data));
  data.data_in = stereo_.data();
  data.input_frames = static_cast<long>(frames);
  data.data_out = resampled_.data();
  data.output_frames = static_cast<long>(out_frames);
  data.src_ratio = ratio_;
  data.end_of_input = 0;
  if (src_process(resampler_, &data) != 0 ||
      data.input_frames_used < static_cast<long>(frames)) {
    return 0;
  }
  const size_t generated = static_cast<size_t>(data.output_frames_gen);
  pcm_.resize(generated * 2);
  src_float_to_short_array(resampled_.data(), pcm_.data(),
                           static_cast<int>(generated * 2));
  return static_cast<int>(generated * 4);
}

void DesktopAudioDevice::AppendPending(const uint8_t* data, size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A reader that fell behind loses everything pending at once.
  if (pending_.size() > kMaxPendingBytes)
    pending_.clear();
  pending_.insert(pending_.end(), data, data + bytes);
}

int DesktopAudioDevice::ReadData(int* frames,
                                 uint8_t* destination,
                                 int* bytes) {
  if (frames == nullptr || *frames <= 0)
    return -1;
  const size_t wanted = static_cast<size_t>(*frames) * 4;
  if (bytes != nullptr)
    *bytes = static_cast<int>(wanted);
  std::lock_guard<std::mutex> lock(mutex_);
  if (pending_.size() < wanted)
    return -1;
  if (destination != nullptr)
    memcpy(destination, pending_.data(), wanted);
  pending_.erase(pending_.begin(), pending_.begin() + wanted);
  return static_cast<int>(wanted);
}

bool DesktopAudioDevice::IsSameFormat(int* rate,
                                      int* channels,
                                      int* bytes_per_sample) const {
  return rate != nullptr && bytes_per_sample != nullptr &&
         *rate == capture_rate_ && *bytes_per_sample == 2;
}

}  // namespace zelvo
