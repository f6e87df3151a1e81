#ifndef MEDIA_BASE_MEDIA_STREAM_TRACK_H_
#define MEDIA_BASE_MEDIA_STREAM_TRACK_H_

#include <string>

#include "api/media_stream_interface.h"
#include "api/notifier.h"
#include "api/scoped_refptr.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// What audio and video tracks share: the id, the enabled flag and a state
// that follows the source (kEnded once the source ends). Any thread.
template <class T>
class MediaStreamTrack : public Notifier<T>, public ObserverInterface {
 public:
  std::string id() const override { return id_; }

  bool enabled() const override {
    rtc::CritScope lock(&crit_);
    return enabled_;
  }

  bool set_enabled(bool enable) override {
    {
      rtc::CritScope lock(&crit_);
      if (enabled_ == enable)
        return false;
      enabled_ = enable;
    }
    OnEnabledChanged(enable);
    this->FireOnChanged();
    return true;
  }

  MediaStreamTrackInterface::TrackState state() const override {
    rtc::CritScope lock(&crit_);
    return state_;
  }

 protected:
  MediaStreamTrack(const std::string& id, MediaSourceInterface* source)
      : id_(id), source_(source) {
    if (source_ == nullptr)
      return;
    source_->RegisterObserver(this);
    if (source_->state() == MediaSourceInterface::kEnded)
      state_ = MediaStreamTrackInterface::kEnded;
  }

  ~MediaStreamTrack() override {
    if (source_ != nullptr)
      source_->UnregisterObserver(this);
  }

  // Runs after the flag changed, outside the track's lock.
  virtual void OnEnabledChanged(bool enabled) {}

 private:
  // The source changed state.
  void OnChanged() override {
    const MediaStreamTrackInterface::TrackState state =
        source_->state() == MediaSourceInterface::kEnded
            ? MediaStreamTrackInterface::kEnded
            : MediaStreamTrackInterface::kLive;
    {
      rtc::CritScope lock(&crit_);
      if (state == state_)
        return;
      state_ = state;
    }
    this->FireOnChanged();
  }

  const std::string id_;
  const rtc::scoped_refptr<MediaSourceInterface> source_;
  mutable rtc::CriticalSection crit_;
  bool enabled_ = true;
  MediaStreamTrackInterface::TrackState state_ =
      MediaStreamTrackInterface::kLive;
};

}  // namespace webrtc

#endif  // MEDIA_BASE_MEDIA_STREAM_TRACK_H_
