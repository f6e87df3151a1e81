/*
 * Rewrites each captured audio block in place before it is sent on: pushed PCM may replace it,
 * desktop sound may be mixed in, then the volume is applied, the level measured and the frame
 * listener called. PushAudioFrame feeds the other end of this path, converting the application's
 * PCM to the format of the capture blocks and queueing it as bytes. That format is learned in
 * OnCaptureData while custom audio is on, so a push before then is refused. Separate mutexes guard
 * the queue with its formats, the desktop device and the listeners.
 */
#include "src/sdk/audio_data_process.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "common_audio/include/audio_util.h"
#include "rtc_base/logging.h"
#include "src/common/audio_level.h"
#include "src/common/platform_event.h"
#include "src/sdk/audio_mixer.h"
#include "src/sdk/linux/desktop_audio_device.h"
#include "src/sdk/linux/pulse_endpoint_monitor.h"
#include "src/sdk/platform_events.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

constexpr char kDesktopDevice[] = "Default";
constexpr size_t kDesktopBufferBytes = 131072;
// Room for the largest push widened to stereo, with the largest carried
// remainder (10 ms of 384 kHz stereo) in front of it.
constexpr size_t kMaxPushBytes = AudioDataProcess::kWorkAreaBytes / 2;
// Counted in 16-bit samples, not bytes. The largest mono push widened to stereo fills
// kWorkAreaBytes / 2 of them, and a remainder at 384 kHz stereo stays below 3840 * 2 = 7680, which
// the extra 8192 hold.
constexpr size_t kWorkAreaSamples = AudioDataProcess::kWorkAreaBytes / 2 + 8192;

}  // namespace

AudioDataProcess::AudioDataProcess(ZVRTCEventListener* listener,
                                   bool watch_endpoints)
    : event_listener_(listener),
      desktop_block_(kDesktopBufferBytes / 2),
      mix_block_(kDesktopBufferBytes / 2),
      area_a_(kWorkAreaSamples),
      area_b_(kWorkAreaSamples),
      area_c_(kWorkAreaSamples) {
  if (!watch_endpoints)
    return;
  endpoint_monitor_ =
      PulseEndpointMonitor::Create([this](const std::string& id, int state) {
        OnDeviceStateChanged(id, state);
      });
  if (endpoint_monitor_ == nullptr) {
    RTC_LOG(LS_ERROR) << "zelvo::AudioDataProcess::AudioDataProcess"
                      << " no PulseAudio server, no endpoint events";
  }
}

AudioDataProcess::~AudioDataProcess() {
  // No endpoint event once the destructor runs.
  endpoint_monitor_.reset();
  // Declared outside the block so that the device is released after desktop_mutex_ is unlocked.
  std::shared_ptr<DesktopAudioDevice> desktop;
  {
    std::lock_guard<std::mutex> lock(desktop_mutex_);
    desktop = std::move(desktop_);
  }
}

// Despite its name, bytes_per_sample covers one sample of every channel: 16-bit stereo passes 4,
// which gives a sample_bytes of 4 / 2 = 2. A 10 ms block at 48 kHz then has 480 frames, 1920 bytes
// and 960 samples.
void AudioDataProcess::OnCaptureData(const void* audio_samples,
                                     const size_t num_samples,
                                     const size_t bytes_per_sample,
                                     const size_t num_channels,
                                     const uint32_t samples_per_sec) {
  const size_t frames = num_samples;
  const size_t bytes_per_frame = bytes_per_sample;
  if (audio_samples == nullptr || frames == 0 || num_channels == 0)
    return;
  // The module hands its own buffer over for rewriting.
  int16_t* block =
      const_cast<int16_t*>(static_cast<const int16_t*>(audio_samples));
  const size_t sample_bytes = bytes_per_frame / num_channels;
  // Without enough pushed PCM the block goes out silent, and mixing, level and listener are all
  // skipped for it.
  if (custom_enabled_.load() &&
      !ReplaceWithPushedPcm(block, frames, bytes_per_frame, num_channels,
                            samples_per_sec)) {
    return;
  }
  // Mixing comes before the gain, so the local volume scales the desktop sound too, and both the
  // level and the listener reflect the finished block.
  MixDesktop(block, frames, bytes_per_frame, num_channels, samples_per_sec);
  const size_t samples = frames * bytes_per_frame / 2;
  if (sample_bytes == 2)
    ApplyVolume(block, samples);
  level_.store(AudioLevelFromPcm(block, static_cast<int>(samples)));

  // The listener runs with the lock held, so once SetAudioFrameListener returns, the replaced
  // listener is no longer being called. A listener must therefore not call either listener setter
  // from its callback, as it would wait for itself.
  std::lock_guard<std::mutex> lock(listener_mutex_);
  if (frame_listener_ != nullptr) {
    frame_listener_->OnAudioFrame(frame_user_id_, frame_track_id_, block,
                                  static_cast<int>(frames * bytes_per_frame),
                                  static_cast<int>(sample_bytes * 8),
                                  static_cast<int>(samples_per_sec),
                                  static_cast<int>(num_channels));
  }
}

bool AudioDataProcess::ReplaceWithPushedPcm(int16_t* block,
                                            size_t frames,
                                            size_t bytes_per_frame,
                                            size_t channels,
                                            uint32_t rate) {
  const size_t bytes = frames * bytes_per_frame;
  // Clearing first means that each false return below leaves silence and not the microphone's
  // sound.
  memset(block, 0, bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  // The queued bytes were converted for the old format and would play at the wrong speed or with
  // swapped channels, so they are dropped. The first block with a new format only records it and
  // returns false.
  if (capture_format_.bytes_per_frame != bytes_per_frame ||
      capture_format_.channels != channels ||
      capture_format_.sample_rate != rate) {
    capture_format_ = {bytes_per_frame, channels, rate};
    queue_.clear();
    remainder_frames_ = 0;
    return false;
  }
  // A short queue is left as it is and not played in part: with 1000 bytes queued and 1920 wanted,
  // the 1000 wait for later pushes to complete the block.
  if (queue_.size() < bytes) {
    RTC_LOG(LS_INFO) << "zelvo::AudioDataProcess::OnCaptureData"
                     << " Audio no buffer.";
    return false;
  }
  memcpy(block, queue_.data(), bytes);
  queue_.erase(0, bytes);
  return true;
}

void AudioDataProcess::MixDesktop(int16_t* block,
                                  size_t frames,
                                  size_t bytes_per_frame,
                                  size_t channels,
                                  uint32_t rate) {
  // The copied pointer keeps the device alive through this call, even if MixAudioWithSoundCard
  // switches mixing off meanwhile.
  std::shared_ptr<DesktopAudioDevice> desktop;
  {
    std::lock_guard<std::mutex> lock(desktop_mutex_);
    desktop = desktop_;
  }
  if (desktop == nullptr)
    return;
  int capture_rate = static_cast<int>(rate);
  int capture_channels = static_cast<int>(channels);
  // The desktop block is read as 16-bit stereo whatever the capture layout, hence the 4 bytes per
  // frame in the check below. The 131072 bytes thus hold at most 32768 frames.
  int sample_bytes = static_cast<int>(bytes_per_frame / channels);
  // The mix is of 16-bit samples, all the module delivers.
  if (sample_bytes != 2 || frames * 4 > kDesktopBufferBytes ||
      frames * bytes_per_frame > kDesktopBufferBytes) {
    return;
  }
  // A device set up for another rate or layout is replaced, not reconfigured.
  if (!desktop->IsSameFormat(&capture_rate, &capture_channels, &sample_bytes)) {
    auto replacement = std::make_shared<DesktopAudioDevice>();
    {
      std::lock_guard<std::mutex> lock(desktop_mutex_);
      // Mixing may have been switched off meanwhile.
      if (desktop_ != desktop)
        return;
      desktop_ = replacement;
    }
    // This drops the local reference to the old device, outside the lock.
    desktop = replacement;
  }
  // The stream is opened here, on the first block that needs it. If that fails, the block stays
  // unmixed, OnCaptureData carries on with it, and later blocks try again while started() is
  // false.
  if (!desktop->started()) {
    if (!desktop->Init(true, capture_rate, kDesktopDevice) ||
        !desktop->Start()) {
      return;
    }
  }
  int wanted = static_cast<int>(frames);
  int desktop_bytes = 0;
  if (desktop->ReadData(&wanted,
                        reinterpret_cast<uint8_t*>(desktop_block_.data()),
                        &desktop_bytes) < 0) {
    return;
  }
  if (mixer_ == nullptr)
    mixer_ = std::make_unique<AudioMixer>(kDesktopBufferBytes);
  // For mono capture the left channel is packed to the front in place, so that both mixer inputs
  // have the same number of samples.
  if (channels == 1)
    PickLeftChannel(desktop_block_.data(), frames, desktop_block_.data());
  int16_t* inputs[] = {block, desktop_block_.data()};
  const float gains[] = {1.0f, desktop_gain_.load()};
  const size_t samples = frames * bytes_per_frame / 2;
  // The mix goes to its own buffer and is copied back only on success, so a failed mix leaves the
  // captured block intact.
  if (mixer_->Mix(inputs, gains, samples, 2, mix_block_.data()))
    memcpy(block, mix_block_.data(), samples * 2);
}

void AudioDataProcess::ApplyVolume(int16_t* block, size_t samples) {
  ApplyGain(block, samples, static_cast<float>(volume_scale_.load()));
}

// Passes the block on unchanged; the bit depth is worked out per channel, so 4 bytes over 2
// channels give 4 / 2 * 8 = 16. It holds the same mutex as the capture listener, so the two
// callbacks never overlap.
void AudioDataProcess::OnRenderData(const void* audio_samples,
                                    const size_t num_samples,
                                    const size_t bytes_per_sample,
                                    const size_t num_channels,
                                    const uint32_t samples_per_sec) {
  if (audio_samples == nullptr || num_channels == 0)
    return;
  std::lock_guard<std::mutex> lock(listener_mutex_);
  if (mixed_listener_ == nullptr)
    return;
  mixed_listener_->OnRemoteAudioMixedFrame(
      audio_samples, static_cast<int>(num_samples * bytes_per_sample),
      static_cast<int>(bytes_per_sample / num_channels * 8),
      static_cast<int>(samples_per_sec), static_cast<int>(num_channels));
}

// Returns 0 once the PCM is taken in, which need not mean that all of it is queued: when
// resampling, up to one chunk's worth of frames waits for the next push.
int AudioDataProcess::PushAudioFrame(const void* data,
                                     int size,
                                     int bits_per_sample,
                                     int sample_rate,
                                     int channels) {
  if (data == nullptr || size <= 0)
    return kZVErrorInvalidArgument;
  // Only what the capture path carries: 16-bit PCM of one or two channels,
  // at a rate with whole 10 ms chunks.
  if (bits_per_sample != 16 || (channels != 1 && channels != 2) ||
      sample_rate < 100 || static_cast<size_t>(size) > kMaxPushBytes) {
    RTC_LOG(LS_ERROR) << "zelvo::AudioDataProcess::PushAudioFrame"
                      << " unsupported pcm, size:" << size
                      << ", bits per sample:" << bits_per_sample
                      << ", sample rate:" << sample_rate
                      << ", channels:" << channels;
    return kZVErrorInvalidArgument;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // A full queue is emptied, not trimmed, which limits the delay that builds up when pushes
  // outpace capture. The check precedes the append, so the queue can exceed the limit by one
  // converted push.
  if (queue_.size() >= kMaxQueuedBytes)
    queue_.clear();
  // The carried frames were made from the old input format and cannot be joined to the new one.
  if (pushed_rate_ != sample_rate || pushed_bits_ != bits_per_sample ||
      pushed_channels_ != channels) {
    queue_.clear();
    remainder_frames_ = 0;
    pushed_rate_ = sample_rate;
    pushed_bits_ = bits_per_sample;
    pushed_channels_ = channels;
  }
  // These stay 0 until OnCaptureData has seen a block with custom audio enabled; before that there
  // is no format to convert to.
  if (capture_format_.sample_rate == 0 || capture_format_.channels == 0 ||
      capture_format_.bytes_per_frame == 0) {
    return kZVErrorNotConnected;
  }
  // 1920 bytes of stereo make 1920 / 2 / 2 = 480 frames; bytes beyond the last whole frame are
  // ignored.
  const size_t frames = static_cast<size_t>(size) / 2 / channels;
  const size_t capture_channels = capture_format_.channels;
  // Equal rates need no chunks. With no remainder, ConvertChannels writes from the start of area
  // A, which is where the append below reads.
  if (static_cast<uint32_t>(sample_rate) == capture_format_.sample_rate)
    remainder_frames_ = 0;
  if (!ConvertChannels(static_cast<const int16_t*>(data), frames, channels,
                       capture_channels)) {
    return kZVErrorInvalidArgument;
  }
  if (static_cast<uint32_t>(sample_rate) == capture_format_.sample_rate) {
    queue_.append(reinterpret_cast<const char*>(area_a_.data()),
                  frames * capture_channels * 2);
    return 0;
  }
  return ResampleIntoQueue(frames, sample_rate);
}

// Converts the channels before the rate, so that the remainder and the resampler work in the
// capture layout alone. Other capture layouts than mono or stereo succeed only if the counts
// match; otherwise it returns false and nothing is queued.
bool AudioDataProcess::ConvertChannels(const int16_t* data,
                                       size_t frames,
                                       int channels,
                                       size_t capture_channels) {
  // Work area A holds the carried remainder first (see ResampleIntoQueue).
  int16_t* out = area_a_.data() + remainder_frames_ * capture_channels;
  if (static_cast<size_t>(channels) == capture_channels) {
    memcpy(out, data, frames * channels * 2);
  } else if (channels == 2 && capture_channels == 1) {
    webrtc::DownmixStereoToMono(data, frames, out);
  } else if (channels == 1 && capture_channels == 2) {
    webrtc::UpmixMonoToStereo(data, frames, out);
  } else {
    return false;
  }
  return true;
}

// Resamples whole 10 ms chunks and carries the rest. At 44100 Hz a chunk has 441 frames: a push of
// 1000 gives 2 chunks and carries 118, and the next 1000 make 1118, again 2 chunks, with 236
// carried. Expects mutex_ held and the new frames already placed behind the carried ones in area
// A.
int AudioDataProcess::ResampleIntoQueue(size_t frames, int rate) {
  const size_t channels = capture_format_.channels;
  // The carried frames stand in front of the new ones.
  memcpy(area_a_.data(), area_c_.data(), remainder_frames_ * channels * 2);
  size_t total_frames = frames + remainder_frames_;
  // Reset early so that an error return below carries nothing into the next push.
  remainder_frames_ = 0;
  // PushAudioFrame refuses rates below 100, so this is at least 1 and the division below is
  // defined.
  const size_t chunk_frames = static_cast<size_t>(rate / 100);
  const int capture_rate = static_cast<int>(capture_format_.sample_rate);
  if (resampler_.InitializeIfNeeded(rate, capture_rate, channels) != 0) {
    RTC_LOG(LS_ERROR) << "zelvo::AudioDataProcess::PushAudioFrame"
                      << " resample failed!";
    return kZVErrorInternal;
  }
  const size_t chunks = total_frames / chunk_frames;
  // In samples over all channels: 48 kHz stereo gives 480 * 4 / 2 = 960 per chunk.
  const size_t out_room = static_cast<size_t>(capture_rate / 100) *
                          capture_format_.bytes_per_frame / 2;
  for (size_t i = 0; i < chunks; ++i) {
    const int samples = resampler_.Resample(
        area_a_.data() + i * chunk_frames * channels, chunk_frames * channels,
        area_b_.data(), std::min(out_room, area_b_.size()));
    // Chunks queued before the failure stay queued; the rest of this push is lost.
    if (samples <= 0) {
      RTC_LOG(LS_ERROR) << "zelvo::AudioDataProcess::PushAudioFrame"
                        << " resample failed!";
      return kZVErrorInternal;
    }
    queue_.append(reinterpret_cast<const char*>(area_b_.data()),
                  static_cast<size_t>(samples) * 2);
  }
  // The tail is saved in area C because the next push writes its own frames into area A.
  remainder_frames_ = total_frames % chunk_frames;
  memcpy(area_c_.data(), area_a_.data() + chunks * chunk_frames * channels,
         remainder_frames_ * channels * 2);
  return 0;
}

// The flag is atomic because OnCaptureData reads it without mutex_. The queue is dropped when
// switching either way, and the learned capture format is kept.
void AudioDataProcess::EnableCustomAudio(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  custom_enabled_.store(enable);
  queue_.clear();
}

void AudioDataProcess::MixAudioWithSoundCard(bool enable, float desktop_gain) {
  std::shared_ptr<DesktopAudioDevice> released;
  {
    std::lock_guard<std::mutex> lock(desktop_mutex_);
    if (!enable) {
      released = std::move(desktop_);
    } else if (desktop_ != nullptr) {
      RTC_LOG(LS_INFO) << "zelvo::AudioDataProcess::MixAudioWithSoundCard"
                       << " already started.";
    } else {
      // Only creates the object; MixDesktop opens the stream when the next block is captured.
      desktop_ = std::make_shared<DesktopAudioDevice>();
    }
  }
  // Stored on each call, so calling again while mixing is on changes just the gain.
  desktop_gain_.store(desktop_gain);
  // `released` stops its stream here, outside the lock.
}

bool AudioDataProcess::desktop_mixing() const {
  std::lock_guard<std::mutex> lock(desktop_mutex_);
  return desktop_ != nullptr;
}

void AudioDataProcess::SetLocalAudioVolume(double scale) {
  volume_scale_.store(scale);
}

// The level of the last block that got through OnCaptureData, measured after mixing and volume;
// blocks silenced for lack of pushed PCM do not update it.
float AudioDataProcess::GetLocalAudioVolumeLevel() const {
  return level_.load();
}

void AudioDataProcess::SetAudioFrameListener(const std::string& user_id,
                                             const std::string& track_id,
                                             ZVAudioFrameListener* listener) {
  std::lock_guard<std::mutex> lock(listener_mutex_);
  frame_listener_ = listener;
  frame_user_id_ = user_id;
  frame_track_id_ = track_id;
}

void AudioDataProcess::SetRemoteAudioMixedFrameListener(
    ZVRemoteAudioMixedFrameListener* listener) {
  std::lock_guard<std::mutex> lock(listener_mutex_);
  mixed_listener_ = listener;
}

// Runs from the endpoint monitor's callback and tells both the event listener, if there is one,
// and the platform event channel. The listener gets the state itself, while the platform event
// only says whether it is kAudioDeviceActive.
void AudioDataProcess::OnDeviceStateChanged(const std::string& device_id,
                                            int new_state) {
  RTC_LOG(LS_WARNING) << "zelvo::AudioDataProcess::OnDeviceStateChanged"
                      << " device id:" << device_id
                      << ", new state:" << new_state;
  if (event_listener_ != nullptr) {
    event_listener_->OnAudioDeviceStateChanged(
        static_cast<ZVAudioDeviceState>(new_state), device_id);
  }
  DeviceInOutInfo info;
  info.device_kind = 1;
  info.reserved = -1;
  info.active = new_state == kAudioDeviceActive;
  info.device_id = device_id;
  NotifyPlatformEvent(kDeviceInOut, &info);
}

}  // namespace zelvo
