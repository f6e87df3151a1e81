/*
 * Replaces the signalling session in room tests and does no networking. Create hands out a new
 * session and remembers it in `last`, through which a test reaches the object that the code under
 * test is using. Joins and mutes are stored under a mutex, while reconnects and leaves are only
 * counted. No override calls the listener, so a test has to deliver each server event through
 * listener() itself.
 */
#ifndef TESTS_UNIT_ROOM_FAKE_SIGNAL_SESSION_H_
#define TESTS_UNIT_ROOM_FAKE_SIGNAL_SESSION_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/signal/signal_interface.h"
#include "src/signal/signal_node.h"

namespace zelvo {
namespace test {

// A signalling session that records what the room manager asks of it; the
// tests play the server by calling the listener themselves.
class FakeSignalSession : public ISignalInterface {
 public:
  // The arguments of one Join. The nodes are shared, not cloned, so a later change to a node shows
  // up here too.
  struct JoinCall {
    std::vector<std::shared_ptr<SignalNode>> nodes;
    std::string access_token;
    std::string user_data;
    std::string caps_sdp;
  };

  // Points at the newest session without owning it: another Create replaces it, and it dangles
  // once that session is deleted.
  static FakeSignalSession* last;
  static ISignalInterface* Create() { return last = new FakeSignalSession(); }

  std::vector<JoinCall> joins() {
    std::lock_guard<std::mutex> lock(mutex_);
    return joins_;
  }
  // Waits until `count` joins were asked for (or 10 s passed).
  bool WaitForJoins(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts all joins since construction, not just new ones. To wait for a second join, pass 2,
    // even if the first has already been seen.
    return joined_.wait_for(lock, std::chrono::seconds(10),
                            [&] { return joins_.size() >= count; });
  }
  // Null until SetListener is called. Atomic, because the test may read it on another thread than
  // the one that sets it.
  SignalListener* listener() { return listener_; }

  void SetListener(SignalListener* listener) override { listener_ = listener; }
  bool IsConnected() override { return false; }
  void SetClientRole(int) override {}
  int Join(const std::vector<std::shared_ptr<SignalNode>>& nodes,
           const std::string& access_token,
           const std::string& user_data,
           const std::string& caps_sdp) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returning 0 only means that the request was accepted; the join stays unanswered until the
    // test calls the listener.
    joins_.push_back({nodes, access_token, user_data, caps_sdp});
    joined_.notify_all();
    return 0;
  }
  int Reconnect() override {
    ++reconnects;
    return 0;
  }
  int Leave() override {
    ++leaves;
    return 0;
  }
  bool IsAuthed() override { return authed; }
  // Like the other overrides with unnamed parameters that just return 0, this reports success and
  // leaves no record, so a test can't tell whether it was called.
  int ClosePublishPC(const std::string&, SignalListener*) override { return 0; }
  int RestartPublisherPC(const std::string&, SignalListener*) override {
    return 0;
  }
  int PublishTracks(const std::string&,
                    const std::list<ZVTrackInfo*>&,
                    SignalListener*) override {
    return 0;
  }
  int UnPublishTracks(const std::list<std::string>&, SignalListener*) override {
    return 0;
  }
  int CreatePublishPCWithTracks(const std::string&,
                                const std::list<ZVTrackInfo*>&,
                                SignalListener*,
                                const std::string&) override {
    return 0;
  }
  int CreateSubscribePCWithTracks(const std::list<ZVTrackInfo*>&,
                                  SignalListener*,
                                  const std::string&) override {
    return 0;
  }
  int CloseSubscribePC(const std::string&, SignalListener*) override {
    return 0;
  }
  int RestartSubscriberPC(const std::string&, SignalListener*) override {
    return 0;
  }
  int SubscribeTracks(const std::list<ZVTrackInfo*>&,
                      SignalListener*) override {
    return 0;
  }
  int UnSubscribeTracks(const std::list<std::string>&,
                        SignalListener*) override {
    return 0;
  }
  int KickoutUser(const std::string&) override { return 0; }
  // Runs the hook first and then records one line per track. The completion callback is unnamed
  // and never runs, so callers must not depend on it here.
  int MuteTracks(
      const std::list<std::string>& track_ids,
      bool muted,
      std::function<void(SignalEvent, const std::string&)>) override {
    // The real session builds the frame before it goes out; the hook stands
    // for that time.
    if (before_mute_frame)
      before_mute_frame(muted);
    std::lock_guard<std::mutex> lock(mutex_);
    // One lock covers the whole list, so the lines of one call stay together: ids "a" and "b" with
    // muted set add "a muted", then "b muted".
    for (const std::string& id : track_ids)
      mutes_.push_back(id + (muted ? " muted" : " unmuted"));
    return 0;
  }
  // The mute frames in the order they went out: "<track id> muted" or
  // "<track id> unmuted".
  std::vector<std::string> mutes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mutes_;
  }
  // The callback is dropped, so the caller sees a merge that was accepted but never completes.
  int CreateMerge(
      const ZVTranscodingLiveStreamingConfig&,
      std::function<void(SignalEvent, const std::string&)>) override {
    return 0;
  }
  int UpdateMergeTracks(const std::string&,
                        const std::list<ZVTranscodingLiveStreamingTrack>&,
                        const std::list<std::string>&) override {
    return 0;
  }
  int StopMerge(const std::string&, int) override { return 0; }
  int SendCustomMessage(const std::list<std::string>&,
                        const std::string&,
                        const std::string&,
                        const std::string&) override {
    return 0;
  }
  int SendQosMessage(const std::string&) override { return 0; }
  int UpdateSubscribeTracksProfile(const std::string&, int) override {
    return 0;
  }
  // As with CreateMerge, the result callback never runs.
  int StartLiveStreaming(
      const ZVDirectLiveStreamingConfig&,
      std::function<void(SignalEvent, const std::string&)>) override {
    return 0;
  }
  int StopLiveStreaming(const std::string&, int) override { return 0; }
  int StartMediaRelay(const MediaRelayRoomInfo&,
                      const std::vector<MediaRelayRoomInfo>&) override {
    return 0;
  }
  int UpdateMediaRelay(const MediaRelayRoomInfo&,
                       const std::vector<MediaRelayRoomInfo>&) override {
    return 0;
  }
  int StopMediaRelay() override { return 0; }

  // The counters are atomic so that tests can read them while other threads call the session,
  // without taking mutex_.
  std::atomic<int> reconnects{0};
  std::atomic<int> leaves{0};
  // What IsAuthed answers.
  std::atomic<bool> authed{false};
  // Called by MuteTracks before the frame goes out; set before the calls.
  std::function<void(bool muted)> before_mute_frame;

 private:
  // Guards joins_ and mutes_; joined_ waits on it too. before_mute_frame isn't covered, which is
  // why it has to be set before other threads call MuteTracks.
  std::mutex mutex_;
  std::condition_variable joined_;
  std::vector<JoinCall> joins_;
  std::vector<std::string> mutes_;
  std::atomic<SignalListener*> listener_{nullptr};
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_ROOM_FAKE_SIGNAL_SESSION_H_
