/*
 * Turns listener callbacks into lines of text, so that a test can compare a whole sequence of
 * events with one list. RecordingListener formats a callback on the thread it came on, and
 * LineRecorder appends the line under a mutex and wakes the waiting test, which gets copies. Lines
 * are not cleared, so counts and searches run from the recorder's beginning.
 */
#ifndef TESTS_UNIT_ROOM_RECORDING_CLIENT_LISTENER_H_
#define TESTS_UNIT_ROOM_RECORDING_CLIENT_LISTENER_H_

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {
namespace test {

// The zeroed buffer makes a failed lookup give an empty name. "ZVSignalEngine" has 14 characters
// and so fits the 15 that Linux allows for a thread name.
inline std::string ThreadName() {
  char name[32] = {0};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

// Lines written by callbacks, in order, with the check that each came on
// the engine queue.
class LineRecorder {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Waits until `count` lines arrived (or 8 s passed).
  std::vector<std::string> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A timeout is not reported: the result may then be shorter than `count`, and it may also be
    // longer if more lines came. Callers check the size or the content.
    cond_.wait_for(lock, std::chrono::seconds(8),
                   [&] { return lines_.size() >= count; });
    return lines_;
  }
  // Waits until a line equal to `line` arrived (or 8 s passed).
  bool WaitForLine(const std::string& line) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Lines that arrived before the call count too, so a repeated line is found at once. The
    // result is false on a timeout.
    return cond_.wait_for(lock, std::chrono::seconds(8), [&] {
      return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    });
  }
  // Goes to false at the first line from another thread and stays there. Read it after waiting for
  // the lines it should cover.
  bool all_on_engine = true;

 protected:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ThreadName() != "ZVSignalEngine")
      all_on_engine = false;
    lines_.push_back(line);
    cond_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> lines_;
};

// Writes every callback as one line and checks its thread.
class RecordingListener : public ZVClientEventListener, public LineRecorder {
 public:
  void OnConnectionStateChanged(
      ZVConnectionState state,
      const ZVConnectionDisconnectedInfo* info) override {
    std::string line = "state " + std::to_string(static_cast<int>(state));
    // Without info the line is just "state 1". With zero codes and an empty message it is "state 0
    // 0 0 ", and the space at the end is part of what tests compare.
    if (info) {
      line += " " + std::to_string(info->reason) + " " +
              std::to_string(info->error_code) + " " + info->error_message;
    }
    Add(line);
  }
  void OnUserJoined(const std::string& user_id,
                    const std::string& user_data) override {
    Add("joined " + user_id + " " + user_data);
  }
  void OnUserLeft(const std::string& user_id) override {
    Add("left " + user_id);
  }
  void OnUserReconnecting(const std::string& user_id) override {
    Add("reconnecting " + user_id);
  }
  void OnUserReconnected(const std::string& user_id) override {
    Add("reconnected " + user_id);
  }
  void OnUserPublished(const std::string& user_id,
                       const std::list<ZVRemoteTrack*>& tracks) override {
    Add("published " + user_id + Ids(tracks));
  }
  void OnUserUnpublished(const std::string& user_id,
                         const std::list<ZVRemoteTrack*>& tracks) override {
    Add("unpublished " + user_id + Ids(tracks));
  }
  // Adds no line, so subscriptions do not shift the counts that tests wait for.
  void OnSubscribed(const std::string&,
                    const std::list<ZVRemoteAudioTrack*>&,
                    const std::list<ZVRemoteVideoTrack*>&) override {}
  void OnMessageReceived(const ZVCustomMessage& message) override {
    Add("message " + message.user_id + " " + message.content);
  }
  void OnMediaRelayStateChanged(const std::string& room, int state) override {
    Add("relay " + room + " " + std::to_string(state));
  }

 private:
  // Puts a space before each id, so callers add none: bv and ba give "published bob bv ba", and an
  // empty list gives "published bob".
  static std::string Ids(const std::list<ZVRemoteTrack*>& tracks) {
    std::string ids;
    for (ZVRemoteTrack* track : tracks)
      ids += " " + track->GetTrackID();
    return ids;
  }
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_ROOM_RECORDING_CLIENT_LISTENER_H_
