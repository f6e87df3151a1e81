#ifndef TESTS_INTEGRATION_ROOM_MEDIA_ROOM_CLIENT_H_
#define TESTS_INTEGRATION_ROOM_MEDIA_ROOM_CLIENT_H_

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/peer_connection_interface.h"
#include "rtc_base/event.h"
#include "src/room/room_manager.h"
#include "src/room/zv_local_track_internal.h"
#include "src/rtc/video_track_source.h"
#include "tests/fixtures/local_room_server.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace test {

// The picture a FrameFeeder sends.
constexpr int kFeedWidth = 640;
constexpr int kFeedHeight = 360;
constexpr int kFeedFps = 30;

template <typename Condition>
bool WaitUntil(Condition condition, int wait_ms = 10000) {
  for (int i = 0; i < wait_ms / 10; ++i) {
    if (condition())
      return true;
    rtc::Event().Wait(10);
  }
  return condition();
}

// The client listener, with the subscriptions as lines too.
class SubscriptionListener : public RecordingListener {
 public:
  void OnSubscribed(const std::string& user_id,
                    const std::list<ZVRemoteAudioTrack*>& audio,
                    const std::list<ZVRemoteVideoTrack*>& video) override;
  std::mutex mutex_;
  std::vector<std::string> subscribed_audio;
  std::vector<std::string> subscribed_video;
};

class PublishResults : public ZVPublishResultCallback {
 public:
  void OnPublished() override { Add("published"); }
  void OnPublishError(int code, const std::string& message) override {
    Add("error " + std::to_string(code));
  }
  // The results once `n` came, or after `wait_ms`.
  std::vector<std::string> Wait(size_t n, int wait_ms = 10000);

 private:
  void Add(const std::string& line);
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> results_;
};

// Counts decoded frames and keeps the last one's size.
class VideoFrames : public ZVVideoFrameListener {
 public:
  void OnVideoFrame(const std::string&,
                    const std::string&,
                    const uint8_t*,
                    int size,
                    int width,
                    int height,
                    int) override;
  // Frames per second over what arrived so far.
  double Rate() const {
    return frames > 1 ? (frames - 1) * 1000.0 / (last_ms - first_ms + 1) : 0;
  }
  std::atomic<int> frames{0};
  std::atomic<int64_t> first_ms{0};
  std::atomic<int64_t> last_ms{0};
  std::atomic<int> width{0};
  std::atomic<int> height{0};
  std::atomic<int> size{0};
};

// Feeds a moving picture into a local video source at 30 fps until stopped.
class FrameFeeder {
 public:
  explicit FrameFeeder(rtc::scoped_refptr<VideoTrackSource> source);
  ~FrameFeeder();

 private:
  void Run();
  rtc::scoped_refptr<VideoTrackSource> source_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A room manager with real peer-connection objects, joined to rooms of the
// local room server, with tracks that the test feeds.
struct MediaRoomClient {
  // `tone_file`: raw 48 kHz stereo PCM the microphone plays (empty:
  // silence).
  MediaRoomClient(const std::string& user,
                  LocalRoomServer* server,
                  const std::string& tone_file = "",
                  ZVClientMode mode = ZVClientMode::kRtc);
  ~MediaRoomClient();
  void Join(const std::string& room_name);
  // A camera-like track fed by the test; the store owns it once published.
  ZVTrackInternal* Camera(const std::string& local_id, bool multi_stream);
  // A microphone-like track: the audio device plays the tone.
  ZVLocalTrackInternal* Microphone(const std::string& local_id);
  // The first remote record of `kind` (and of `track_id` when given) once
  // the room announced it.
  std::shared_ptr<ZVTrackInternal> WaitRemote(
      const std::string& kind,
      const std::string& track_id = std::string());

  std::string user;
  LocalRoomServer* server;
  SubscriptionListener listener;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
  std::unique_ptr<RoomManager> room;
  std::vector<rtc::scoped_refptr<VideoTrackSource>> sources;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_INTEGRATION_ROOM_MEDIA_ROOM_CLIENT_H_
