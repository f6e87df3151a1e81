#ifndef MEDIA_BASE_REMOTE_AUDIO_SOURCE_H_
#define MEDIA_BASE_REMOTE_AUDIO_SOURCE_H_

#include <atomic>
#include <cstddef>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/notifier.h"
#include "api/scoped_refptr.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// The source of a remote audio track. The playout path hands each decoded
// 10 ms block of the stream to OnData, which passes it to the sinks, and
// reads the playout gain from volume().
class RemoteAudioSource : public Notifier<AudioSourceInterface>,
                          public AudioTrackSinkInterface {
 public:
  static constexpr double kMaxVolume = 10.0;

  static rtc::scoped_refptr<RemoteAudioSource> Create();

  SourceState state() const override;
  bool remote() const override;

  // Clamped to [0, kMaxVolume].
  void SetVolume(double volume) override;
  double volume() const;

  void RegisterAudioObserver(AudioObserver* observer) override;
  void UnregisterAudioObserver(AudioObserver* observer) override;

  void AddSink(AudioTrackSinkInterface* sink) override;
  // Waits for a running OnData of |sink| on another thread; a sink may
  // remove itself from inside OnData.
  void RemoveSink(AudioTrackSinkInterface* sink) override;

  // Playout thread.
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override;

  // The stream went away: the track reports kEnded.
  void SetEnded();

 protected:
  RemoteAudioSource();
  ~RemoteAudioSource() override;

 private:
  bool IsAttached(AudioTrackSinkInterface* sink) const;

  std::atomic<double> volume_{1.0};
  std::atomic<bool> ended_{false};

  mutable rtc::CriticalSection sinks_crit_;
  std::vector<AudioTrackSinkInterface*> sinks_;
  rtc::CriticalSection observers_crit_;
  std::vector<AudioObserver*> audio_observers_;
};

}  // namespace webrtc

#endif  // MEDIA_BASE_REMOTE_AUDIO_SOURCE_H_
