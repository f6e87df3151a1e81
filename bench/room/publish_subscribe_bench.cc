// Join → kConnected, Publish → OnPublished and Subscribe → first decoded
// frame through the room manager against the local room server and its
// media forwarder on loopback. Each round makes two fresh clients in a room
// of its own, times the publisher's join and the two steps, and leaves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "src/room/room_manager.h"
#include "src/rtc/video_track_source.h"
#include "tests/fixtures/local_room_server.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

constexpr int kRounds = 30;
// The feeder's buffer, its AdaptFrame call and the source's output format share this size, so what
// is fed matches what was asked for.
constexpr int kWidth = 640;
constexpr int kHeight = 360;

test::LocalRoomServer& Server() {
  return test::ProcessLocalRoomServer();
}

// The dummy audio device lets the run do without a microphone or speaker. The null arguments leave
// threads, audio mixer and audio processing to WebRTC's defaults.
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> MediaFactory() {
  return webrtc::CreatePeerConnectionFactory(
      nullptr, nullptr, nullptr, webrtc::AudioDeviceDummy::Create("", ""),
      webrtc::CreateBuiltinAudioEncoderFactory(),
      webrtc::CreateBuiltinAudioDecoderFactory(),
      webrtc::CreateBuiltinVideoEncoderFactory(),
      webrtc::CreateBuiltinVideoDecoderFactory(), nullptr, nullptr);
}

// A latch: Set once, waited for with a limit.
class Latch {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    // Notifying under the lock keeps a waiter from returning, and perhaps destroying the latch,
    // while notify_all is still running on it.
    cond_.notify_all();
  }
  bool Wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A Set that came before the wait returns true at once; false means the limit passed first.
    // Nothing clears the flag, so each round needs new latches.
    return cond_.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool set_ = false;
};

// Records that a state or announcement was reached at least once. A connection that drops later
// leaves its latch set.
class Client : public ZVClientEventListener {
 public:
  void OnConnectionStateChanged(ZVConnectionState state,
                                const ZVConnectionDisconnectedInfo*) override {
    if (state == ZVConnectionState::kConnected)
      connected.Set();
  }
  void OnUserJoined(const std::string&, const std::string&) override {}
  void OnUserLeft(const std::string&) override {}
  void OnUserReconnecting(const std::string&) override {}
  void OnUserReconnected(const std::string&) override {}
  void OnUserPublished(const std::string&,
                       const std::list<ZVRemoteTrack*>&) override {
    announced.Set();
  }
  void OnUserUnpublished(const std::string&,
                         const std::list<ZVRemoteTrack*>&) override {}
  void OnSubscribed(const std::string&,
                    const std::list<ZVRemoteAudioTrack*>&,
                    const std::list<ZVRemoteVideoTrack*>&) override {}
  void OnMessageReceived(const ZVCustomMessage&) override {}
  void OnMediaRelayStateChanged(const std::string&, int) override {}

  Latch connected;
  Latch announced;
};

class PublishResult : public ZVPublishResultCallback {
 public:
  void OnPublished() override { done.Set(); }
  // An error does not set the latch, so a refused publish shows up in Round as the ten-second
  // timeout.
  void OnPublishError(int, const std::string&) override {}
  Latch done;
};

class FirstFrame : public ZVVideoFrameListener {
 public:
  void OnVideoFrame(const std::string&,
                    const std::string&,
                    const uint8_t*,
                    int,
                    int,
                    int,
                    int) override {
    // Runs for every decoded frame, but only the first one changes anything, as the latch stays
    // set.
    done.Set();
  }
  Latch done;
};

// Feeds frames at 30 fps into a source until it goes.
class Feeder {
 public:
  explicit Feeder(rtc::scoped_refptr<VideoTrackSource> source)
      : source_(source), thread_([this] { Run(); }) {}
  ~Feeder() {
    // The thread checks the flag once per frame, so the join can take about one 33 ms sleep.
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    rtc::scoped_refptr<webrtc::I420Buffer> buffer =
        webrtc::I420Buffer::Create(kWidth, kHeight);
    // One black picture serves every frame; only the timestamp changes, so feeding costs little
    // beside the encoding being exercised.
    webrtc::I420Buffer::SetBlack(buffer.get());
    while (!stop_) {
      const int64_t now_us = rtc::TimeMicros();
      int w, h, cw, ch, cx, cy;
      // The source may turn a frame down, and that frame is then skipped. The adapted sizes it
      // returns are not used, as the buffer goes out whole.
      if (source_->AdaptFrame("", kWidth, kHeight, now_us, &w, &h, &cw, &ch,
                              &cx, &cy)) {
        source_->OnVideoFrame(
            "", webrtc::VideoFrame(buffer, webrtc::kVideoRotation_0, now_us));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  }
  rtc::scoped_refptr<VideoTrackSource> source_;
  std::atomic<bool> stop_{false};
  // Must stay the last member: members are initialised in declaration order, and Run reads source_
  // and stop_ as soon as the thread starts.
  std::thread thread_;
};

class Rounds {
 public:
  void Add(std::chrono::steady_clock::duration elapsed) {
    ms_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
  }
  // The prefix keeps the three sets apart in one state, as in join_median_ms and
  // publish_median_ms.
  void Report(benchmark::State& state, const std::string& prefix) {
    std::sort(ms_.begin(), ms_.end());
    if (ms_.empty())
      return;
    state.counters[prefix + "_median_ms"] = ms_[ms_.size() / 2];
    state.counters[prefix + "_p95_ms"] =
        ms_[std::min(ms_.size() - 1, (ms_.size() * 95) / 100)];
  }

 private:
  std::vector<double> ms_;
};

// One round: alice publishes a camera, bob subscribes to it.
bool Round(int round,
           const rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>&
               alice_factory,
           const rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>&
               bob_factory,
           Rounds* join,
           Rounds* publish,
           Rounds* subscribe) {
  const std::string room_name = "bench-media-" + std::to_string(round);
  Client alice_listener, bob_listener;
  PublishResult published;
  FirstFrame first_frame;
  auto alice = std::make_unique<RoomManager>(ZVRTCSetting());
  auto bob = std::make_unique<RoomManager>(ZVRTCSetting());
  alice->CreatePeerConnectionObjects(alice_factory);
  bob->CreatePeerConnectionObjects(bob_factory);
  alice->SetClientEventListener(&alice_listener);
  bob->SetClientEventListener(&bob_listener);
  // With automatic subscription left on, media could start flowing before the Subscribe call that
  // is being timed.
  bob->SetAutoSubscribe(false);
  const std::string alice_token =
      Server().service().MakeRoomToken("app", room_name, "alice");
  const auto join_start = std::chrono::steady_clock::now();
  alice->Join(alice_token, "");
  bool ok = alice_listener.connected.Wait(10000);
  // A timed-out wait is added as well, but a failed round makes the benchmark return before
  // Report, so such a sample never reaches the counters.
  join->Add(std::chrono::steady_clock::now() - join_start);
  bob->Join(Server().service().MakeRoomToken("app", room_name, "bob"), "");
  // Bob is in the room before alice publishes, and his join is not timed. The short circuit saves
  // a second ten-second wait when alice has already failed.
  ok = ok && bob_listener.connected.Wait(10000);

  auto* camera = new ZVTrackInternal(alice.get());
  ZVTrackInfo* info = camera->GetTrackInfo();
  info->local_id = "cam";
  info->kind = "video";
  info->encode_bitrate_kbps = 1200;
  rtc::scoped_refptr<VideoTrackSource> source = VideoTrackSource::Create(false);
  source->SetOutputFormat(kWidth, kHeight, 30);
  info->video_source = source;
  info->video_track = alice_factory->CreateVideoTrack("cam", source.get());
  // Frames flow before Publish is called, so the measured steps do not include starting the
  // camera.
  std::unique_ptr<Feeder> feeder(new Feeder(source));

  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    alice->Publish({camera}, &published);
    ok = published.done.Wait(10000);
    publish->Add(std::chrono::steady_clock::now() - start);
  } else {
    // Publish was never called on this path, so the track is still ours to delete. Once it has
    // been passed to Publish, this function no longer deletes it.
    delete camera;
  }
  std::shared_ptr<ZVTrackInternal> remote;
  if (ok && bob_listener.announced.Wait(10000)) {
    // Alice publishes a single track in a room of its own, so the loop is just a way to take the
    // one remote record. The shared pointer keeps it alive through Subscribe.
    for (const auto& entry : bob->GetTrackRecords(kRemoteRecords))
      remote = entry.second;
  }
  if (remote) {
    // Set before Subscribe, or the first decoded frame could arrive with nobody listening and the
    // time would be that of a later one.
    remote->GetTrackInfo()->video_frame_listener = &first_frame;
    const auto start = std::chrono::steady_clock::now();
    bob->Subscribe({remote.get()});
    ok = first_frame.done.Wait(10000);
    subscribe->Add(std::chrono::steady_clock::now() - start);
  } else {
    ok = false;
  }
  // Teardown runs from the receiving end back: the track reference goes first, then both clients
  // leave and are destroyed while their listeners still exist, and the feeder stops last.
  remote.reset();
  bob->Leave();
  alice->Leave();
  bob.reset();
  alice.reset();
  feeder.reset();
  return ok;
}

void BM_PublishAndSubscribe(benchmark::State& state) {
  if (!Server().started()) {
    state.SkipWithError("local room server did not start");
    return;
  }
  // Each side has a factory of its own, made once outside the loop, so building them adds nothing
  // to a round. They also outlive the managers that Round creates.
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> alice_factory =
      MediaFactory();
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> bob_factory =
      MediaFactory();
  Rounds join, publish, subscribe;
  int round = 0;
  for (auto _ : state) {
    // The number names the room, bench-media-0, bench-media-1 and so on, so no round meets the
    // tracks or users of another.
    if (!Round(round++, alice_factory, bob_factory, &join, &publish,
               &subscribe)) {
      state.SkipWithError("a round did not publish or subscribe");
      return;
    }
  }
  join.Report(state, "join");
  publish.Report(state, "publish");
  subscribe.Report(state, "first_frame");
}
// The benchmark's own time covers the whole round, with set-up, bob's join and teardown; the
// separate steps are found in the counters alone.
BENCHMARK(BM_PublishAndSubscribe)->Iterations(kRounds)->UseRealTime();

}  // namespace
}  // namespace zelvo

BENCHMARK_MAIN();
