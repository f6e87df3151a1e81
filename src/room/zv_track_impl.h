#ifndef SRC_ROOM_ZV_TRACK_IMPL_H_
#define SRC_ROOM_ZV_TRACK_IMPL_H_

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "src/room/track_internal_holder.h"

namespace zelvo {

// The root of the public track objects: a thin object over its internal
// (`Internal`, a ZVTrackInternal class) that answers the ZVTrack getters from
// the internal's record, or with neutral values when it holds no internal.
// The internal is shared: the store keeps its own share of a published
// track, so the internal may outlive this object, never the reverse.
//
// Lives on the application's thread; the internal pointer is read under a
// lock of its own, so that the operations documented as callable from any
// thread (pushing frames and PCM) see a detach made meanwhile.
template <class Interface, class Internal>
class ZVTrackImpl : public Interface, public TrackInternalHolder {
 public:
  ZVTrackImpl(const ZVTrackImpl&) = delete;
  ZVTrackImpl& operator=(const ZVTrackImpl&) = delete;
  ~ZVTrackImpl() override = default;

  const std::string& GetTrackID() override {
    std::shared_ptr<Internal> track = internal();
    return track ? track->GetTrackInfo()->track_id : empty_track_id_;
  }
  const std::string& GetUserID() override {
    std::shared_ptr<Internal> track = internal();
    return track ? track->GetTrackInfo()->user_id : empty_user_id_;
  }
  const std::string& GetTag() override {
    std::shared_ptr<Internal> track = internal();
    return track ? track->GetTrackInfo()->tag : empty_tag_;
  }
  bool IsAudio() override {
    std::shared_ptr<Internal> track = internal();
    return track && track->GetTrackInfo()->kind == "audio";
  }
  bool IsVideo() override {
    std::shared_ptr<Internal> track = internal();
    return track && track->GetTrackInfo()->kind == "video";
  }
  bool IsMuted() override {
    std::shared_ptr<Internal> track = internal();
    return track && track->GetTrackInfo()->muted;
  }
  // The record's ZVTrackSourceType, -1 without an internal.
  virtual int GetSourceType() {
    std::shared_ptr<Internal> track = internal();
    return track ? track->GetTrackInfo()->source_type : -1;
  }

  void SetInternal(std::shared_ptr<Internal> track) {
    std::lock_guard<std::mutex> lock(internal_mutex_);
    internal_ = std::move(track);
  }
  std::shared_ptr<Internal> internal() const {
    std::lock_guard<std::mutex> lock(internal_mutex_);
    return internal_;
  }

  // TrackInternalHolder.
  std::shared_ptr<ZVTrackInternal> shared_internal() const override {
    return internal();
  }
  void DetachInternal() override {
    WillDetach();
    std::shared_ptr<Internal> released;
    {
      std::lock_guard<std::mutex> lock(internal_mutex_);
      released = std::move(internal_);
    }
    // `released` goes here, outside the lock: the internal's destructor
    // calls into capturers and sinks.
  }

 protected:
  ZVTrackImpl() = default;

  // Runs before DetachInternal drops the internal, while it is still set.
  virtual void WillDetach() {}

 private:
  mutable std::mutex internal_mutex_;
  std::shared_ptr<Internal> internal_;
  const std::string empty_track_id_;
  const std::string empty_user_id_;
  const std::string empty_tag_;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_TRACK_IMPL_H_
