#ifndef SRC_RTC_AUDIO_SINK_H_
#define SRC_RTC_AUDIO_SINK_H_

#include <atomic>
#include <mutex>
#include <string>

#include "api/media_stream_interface.h"
#include "src/rtc/listener_call_gate.h"

namespace zelvo {

class ZVAudioFrameListener;

// The kit's sink of one subscribed remote audio track: every block of decoded
// PCM goes to the application's ZVAudioFrameListener, and its volume level is
// kept for the track's GetVolumeLevel.
//
// OnData runs on the kit's audio thread; SetFrameListener comes from the
// application's and the kit's signalling threads and returns only once the
// listener it replaced is no longer being called. No lock is held while the
// listener runs.
class AudioSink : public webrtc::AudioTrackSinkInterface {
 public:
  AudioSink();
  ~AudioSink() override;

  // webrtc::AudioTrackSinkInterface.
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override;

  void SetFrameListener(const std::string& user_id,
                        const std::string& track_id,
                        ZVAudioFrameListener* listener);
  float GetVolumeLevel() const { return volume_level_; }

 private:
  std::mutex mutex_;
  ZVAudioFrameListener* frame_listener_ = nullptr;  // mutex_
  std::string user_id_;                             // mutex_
  std::string track_id_;                            // mutex_
  ListenerCallGate calls_;
  std::atomic<float> volume_level_{0.0f};
};

}  // namespace zelvo

#endif  // SRC_RTC_AUDIO_SINK_H_
