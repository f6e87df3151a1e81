#ifndef SRC_SDK_AUDIO_DATA_PROCESS_H_
#define SRC_SDK_AUDIO_DATA_PROCESS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common_audio/resampler/include/push_resampler.h"
#include "modules/audio_device/include/audio_device_data_observer.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {

class AudioMixer;
class DesktopAudioDevice;
class PulseEndpointMonitor;

// Sits between the audio device module and the engine: sees every captured
// 10 ms block before it is encoded (and may rewrite it) and every played-out
// block after mixing. It replaces the microphone by pushed PCM, mixes the
// desktop's sound in, applies the capture volume, measures the level, shows
// PCM to the application's listeners, and reports audio endpoints coming and
// going.
//
// OnCaptureData runs on the module's capture thread, OnRenderData on its
// playout thread, the endpoint events on the PulseAudio monitor's thread,
// everything else on the application's thread. One instance per engine
// start-up; every module made for it keeps it alive.
class AudioDataProcess : public webrtc::AudioDeviceDataObserver {
 public:
  static constexpr size_t kMaxQueuedBytes = 131072;
  static constexpr size_t kWorkAreaBytes = 1024000;

  // `watch_endpoints`: listen to the PulseAudio server for sinks and sources
  // that come and go.
  explicit AudioDataProcess(ZVRTCEventListener* listener,
                            bool watch_endpoints = true);
  ~AudioDataProcess() override;
  AudioDataProcess(const AudioDataProcess&) = delete;
  AudioDataProcess& operator=(const AudioDataProcess&) = delete;

  // webrtc::AudioDeviceDataObserver.
  void OnCaptureData(const void* audio_samples,
                     const size_t num_samples,
                     const size_t bytes_per_sample,
                     const size_t num_channels,
                     const uint32_t samples_per_sec) override;
  void OnRenderData(const void* audio_samples,
                    const size_t num_samples,
                    const size_t bytes_per_sample,
                    const size_t num_channels,
                    const uint32_t samples_per_sec) override;

  // 0 queued; 10053 no data, an empty or oversized push, or a format other
  // than 16-bit PCM of 1 or 2 channels; 21002 before a captured block has
  // told the capture format; 21005 when resampling fails.
  int PushAudioFrame(const void* data,
                     int size,
                     int bits_per_sample,
                     int sample_rate,
                     int channels);
  void EnableCustomAudio(bool enable);
  void MixAudioWithSoundCard(bool enable, float desktop_gain);
  void SetLocalAudioVolume(double scale);
  float GetLocalAudioVolumeLevel() const;
  void SetAudioFrameListener(const std::string& user_id,
                             const std::string& track_id,
                             ZVAudioFrameListener* listener);
  void SetRemoteAudioMixedFrameListener(
      ZVRemoteAudioMixedFrameListener* listener);

  // An audio endpoint changed state (ZVAudioDeviceState values).
  void OnDeviceStateChanged(const std::string& device_id, int new_state);

  // Whether desktop mixing is on (a desktop capture exists).
  bool desktop_mixing() const;

 private:
  struct CaptureFormat {
    size_t bytes_per_frame = 0;
    size_t channels = 0;
    uint32_t sample_rate = 0;
  };

  // Steps of a captured block; each returns false when the block ends.
  bool ReplaceWithPushedPcm(int16_t* block,
                            size_t frames,
                            size_t bytes_per_frame,
                            size_t channels,
                            uint32_t rate);
  void MixDesktop(int16_t* block,
                  size_t frames,
                  size_t bytes_per_frame,
                  size_t channels,
                  uint32_t rate);
  void ApplyVolume(int16_t* block, size_t samples);
  // Brings `frames` pushed frames of `channels` to the capture's channel
  // count in work area A; false when there is no conversion.
  bool ConvertChannels(const int16_t* data,
                       size_t frames,
                       int channels,
                       size_t capture_channels);
  int ResampleIntoQueue(size_t frames, int rate);

  ZVRTCEventListener* const event_listener_;

  std::mutex listener_mutex_;  // Held across the listener calls.
  ZVAudioFrameListener* frame_listener_ = nullptr;
  std::string frame_user_id_;
  std::string frame_track_id_;
  ZVRemoteAudioMixedFrameListener* mixed_listener_ = nullptr;

  std::atomic<double> volume_scale_{1.0};
  std::atomic<float> level_{0.0f};

  mutable std::mutex desktop_mutex_;
  std::shared_ptr<DesktopAudioDevice> desktop_;  // Guarded by desktop_mutex_.
  std::atomic<float> desktop_gain_{1.0f};
  // The capture thread's own.
  std::vector<int16_t> desktop_block_;
  std::vector<int16_t> mix_block_;
  std::unique_ptr<AudioMixer> mixer_;

  std::atomic<bool> custom_enabled_{false};
  std::mutex mutex_;  // Guards everything below.
  std::string queue_;
  int pushed_rate_ = 0;
  int pushed_bits_ = 0;
  int pushed_channels_ = 0;
  CaptureFormat capture_format_;
  size_t remainder_frames_ = 0;
  std::vector<int16_t> area_a_;
  std::vector<int16_t> area_b_;
  std::vector<int16_t> area_c_;
  webrtc::PushResampler<int16_t> resampler_;

  std::unique_ptr<PulseEndpointMonitor> endpoint_monitor_;
};

}  // namespace zelvo

#endif  // SRC_SDK_AUDIO_DATA_PROCESS_H_
