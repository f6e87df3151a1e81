// Local tracks on the whole road through the local room server: one room
// manager on the platform's engine (a private PulseAudio server) publishes
// them, another subscribes and reads its remote track objects. The custom
// video and audio tracks, then the application's ways of ending a track
// (destroyed while published, kept across the end of its engine); the
// microphone track with desktop audio mixed in.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "src/room/room_manager.h"
#include "src/room/zv_custom_audio_track_impl.h"
#include "src/room/zv_custom_video_track_impl.h"
#include "src/room/zv_microphone_audio_track_impl.h"
#include "src/room/zv_remote_audio_track_impl.h"
#include "src/room/zv_remote_video_track_impl.h"
#include "src/sdk/peer_connection_factory_owner.h"
#include "src/sdk/platform_internal.h"
#include "tests/fixtures/dummy_device_factory.h"
#include "tests/fixtures/local_room_server.h"
#include "tests/fixtures/pulse_daemon.h"
#include "tests/fixtures/tone_player.h"
#include "tests/integration/room/media_room_client.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class RoadEnvironment : public ::testing::Environment {
 public:
  static RoadEnvironment* instance;
  void SetUp() override {
    pulse = std::make_unique<zvtest::PulseDaemon>();
    server = std::make_unique<LocalRoomServer>();
    ASSERT_TRUE(server->started());
    server->PointLibraryAtIt();
  }
  void TearDown() override {
    DestroyPeerConnectionFactoryInternal();
    server.reset();
    pulse.reset();
  }
  std::unique_ptr<zvtest::PulseDaemon> pulse;
  std::unique_ptr<LocalRoomServer> server;
};
RoadEnvironment* RoadEnvironment::instance = static_cast<RoadEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new RoadEnvironment()));

class RemoteFrames : public ZVVideoFrameListener {
 public:
  void OnVideoFrame(const std::string& user_id,
                    const std::string& track_id,
                    const uint8_t*,
                    int,
                    int width,
                    int height,
                    int format) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    last_ = user_id + " " + track_id + " " + std::to_string(width) + "x" +
            std::to_string(height) + " " + std::to_string(format);
  }
  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::string last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  int frames_ = 0;
  std::string last_;
};

class LoudBlocks : public ZVAudioFrameListener {
 public:
  void OnAudioFrame(const std::string&,
                    const std::string&,
                    const void* pcm,
                    int size_bytes,
                    int,
                    int,
                    int) override {
    const int16_t* samples = static_cast<const int16_t*>(pcm);
    ++blocks;
    for (int i = 0; i < size_bytes / 2; ++i) {
      if (std::abs(samples[i]) > 1000) {
        ++loud;
        quiet_run = 0;
        return;
      }
    }
    ++quiet_run;
  }
  std::atomic<int> blocks{0};
  std::atomic<int> loud{0};
  std::atomic<int> quiet_run{0};  // quiet blocks since the last loud one
};

class MuteChanges : public ZVTrackInfoChangedListener {
 public:
  void OnVideoProfileChanged(const std::string&,
                             const std::string&,
                             ZVTrackProfile) override {}
  void OnMuteStateChanged(const std::string&,
                          const std::string& track_id,
                          bool muted) override {
    Add(track_id + (muted ? " muted" : " unmuted"));
  }
  bool WaitFor(const std::string& line) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const std::string& seen : lines_) {
        if (seen == line)
          return true;
      }
      return false;
    });
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    cond_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> lines_;
};

// Pushes a moving picture and a 440 Hz tone into the two tracks, on a thread
// of its own as an application would, and counts what was taken.
class Pusher {
 public:
  Pusher(ZVCustomVideoTrack* video, ZVCustomAudioTrack* audio)
      : video_(video), audio_(audio), thread_([this] { Run(); }) {}
  ~Pusher() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  std::atomic<int> audio_taken{0};
  std::atomic<int> audio_refused_after_taken{0};

 private:
  void Run() {
    std::vector<uint8_t> picture(kWidth * kHeight * 3 / 2, 0x80);
    std::vector<int16_t> pcm(441 * 2 * 2);  // 20 ms of 44.1 kHz stereo
    for (int64_t n = 0, index = 0; !stop_; ++index) {
      for (size_t i = 0; i < pcm.size(); i += 2, ++n) {
        pcm[i] = pcm[i + 1] =
            static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * n / 44100.0));
      }
      if (audio_) {
        const int result = audio_.load()->PushAudioFrame(
            reinterpret_cast<uint8_t*>(pcm.data()), pcm.size() * 2, 16, 44100,
            2);
        if (result == 0)
          ++audio_taken;
        else if (audio_taken > 0)
          ++audio_refused_after_taken;
      }
      if (video_ && index % 2 == 0) {
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x)
            picture[y * kWidth + x] = static_cast<uint8_t>(x + y + index);
        }
        video_.load()->PushVideoFrame(picture.data(), picture.size(), kWidth,
                                      kHeight, 0, 1, 0, false);
      }
      // The application's own pace: 20 ms of audio, a frame every 40 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::atomic<ZVCustomVideoTrack*> video_;
  std::atomic<ZVCustomAudioTrack*> audio_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Client {
  // `platform`: the library's own engine start-up (PulseAudio, the audio
  // data process that takes pushed PCM); else a kit factory on a silent
  // device.
  // `playout_file` gets what the silent device plays out.
  Client(const std::string& user,
         bool platform,
         const std::string& playout_file = "")
      : user(user) {
    factory = platform
                  ? CreatePeerConnectionFactoryInternal(ZVRTCSetting(), nullptr)
                  : CreateDummyDeviceFactory("", playout_file);
    room = std::make_unique<RoomManager>(ZVRTCSetting());
    room->CreatePeerConnectionObjects(factory);
    room->SetClientEventListener(&listener);
  }
  ~Client() {
    if (room)
      room->Leave();
    room.reset();
  }
  void Join(const std::string& room_name) {
    room->Join(RoadEnvironment::instance->server->service().MakeRoomToken(
                   "app", room_name, user),
               "");
    ASSERT_TRUE(listener.WaitForLine("state 2")) << user;
  }
  ZVRemoteVideoTrack* WaitRemoteVideo() {
    return WaitFirst([this] { return room->GetRemoteVideoTracks(); });
  }
  ZVRemoteAudioTrack* WaitRemoteAudio() {
    return WaitFirst([this] { return room->GetRemoteAudioTracks(); });
  }
  // The first object of the store's map that `tracks` reads, once there.
  template <typename Read>
  auto WaitFirst(Read tracks) -> decltype(tracks().begin()->second.get()) {
    decltype(tracks().begin()->second.get()) found = nullptr;
    WaitUntil([&] {
      const auto map = tracks();
      found = map.empty() ? nullptr : map.begin()->second.get();
      return found != nullptr;
    });
    return found;
  }

  std::string user;
  RecordingListener listener;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
  std::unique_ptr<RoomManager> room;
};

// The RMS of the last `bytes` that the device played into `file` (16-bit
// samples), or -1 while the file holds fewer.
double PlayedLevel(const std::string& file, size_t bytes) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (!in || size < static_cast<std::streamoff>(bytes))
    return -1;
  std::vector<int16_t> samples(bytes / 2);
  in.seekg(size - static_cast<std::streamoff>(bytes));
  in.read(reinterpret_cast<char*>(samples.data()), bytes);
  double sum = 0;
  for (int16_t sample : samples)
    sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / samples.size());
}

ZVCustomVideoTrackConfig VideoConfig() {
  ZVCustomVideoTrackConfig config;
  config.encoder_config = {kWidth, kHeight, 25, 400};
  config.tag = "screen-like";
  return config;
}

ZVCustomAudioTrackConfig AudioConfig() {
  ZVCustomAudioTrackConfig config;
  config.audio_quality = {44100, 2, 16, 48};
  config.tag = "pcm";
  return config;
}

TEST(CustomTracksRoadTest,
     PushedMediaReachesTheRemoteTracksAndTracksEndCleanly) {
  ASSERT_TRUE(RoadEnvironment::instance->pulse->running());
  // Outlive the clients, whose threads call them.
  RemoteFrames frames;
  LoudBlocks pcm;
  MuteChanges mutes;
  PublishResults video_result, audio_result;
  const std::string playout = ::testing::TempDir() + "custom_road_playout_" +
                              std::to_string(getpid()) + ".pcm";
  Client alice("alice", true);
  Client bob("bob", false, playout);
  alice.Join("custom-road");
  bob.room->SetAutoSubscribe(false);
  bob.Join("custom-road");

  std::unique_ptr<ZVCustomVideoTrackImpl> video(
      ZVCustomVideoTrackImpl::Create(alice.room.get(), "1", VideoConfig()));
  std::unique_ptr<ZVCustomAudioTrackImpl> audio(
      ZVCustomAudioTrackImpl::Create(alice.room.get(), "2", AudioConfig()));
  ASSERT_TRUE(video && audio);
  Pusher pusher(video.get(), audio.get());
  alice.room->Publish({TrackInternalOf(video.get()).get()}, &video_result);
  EXPECT_EQ(std::vector<std::string>{"published"}, video_result.Wait(1));
  alice.room->Publish({TrackInternalOf(audio.get()).get()}, &audio_result);
  EXPECT_EQ(std::vector<std::string>{"published"}, audio_result.Wait(1));
  const std::string video_id = video->GetTrackID();
  const std::string audio_id = audio->GetTrackID();
  ASSERT_FALSE(video_id.empty());
  ASSERT_FALSE(audio_id.empty());
  EXPECT_EQ("alice", video->GetUserID());

  // Bob's objects stand for Alice's tracks; once subscribed they deliver.
  ZVRemoteVideoTrack* remote_video = bob.WaitRemoteVideo();
  ZVRemoteAudioTrack* remote_audio = bob.WaitRemoteAudio();
  ASSERT_TRUE(remote_video && remote_audio);
  EXPECT_EQ(video_id, remote_video->GetTrackID());
  EXPECT_EQ("screen-like", remote_video->GetTag());
  EXPECT_TRUE(remote_video->IsVideo());
  EXPECT_TRUE(remote_audio->IsAudio());
  // The listeners wait in the records until the subscription makes the
  // sinks.
  EXPECT_FALSE(remote_video->IsSubscribed());
  remote_video->SetVideoFrameListener(&frames);
  remote_audio->SetAudioFrameListener(&pcm);
  remote_audio->SetTrackInfoChangedListener(&mutes);
  bob.room->Subscribe({TrackInternalOf(remote_video).get(),
                       TrackInternalOf(remote_audio).get()});
  EXPECT_TRUE(WaitUntil([&] { return remote_video->IsSubscribed(); }));
  EXPECT_TRUE(WaitUntil([&] { return frames.frames() >= 10; }));
  EXPECT_EQ("alice " + video_id + " 320x240 1", frames.last());
  EXPECT_TRUE(WaitUntil([&] { return pcm.loud >= 10; }))
      << "pushed blocks taken: " << pusher.audio_taken;
  EXPECT_EQ(0, pusher.audio_refused_after_taken);
  EXPECT_FALSE(remote_video->IsMultiProfileEnabled());

  // The volume is the playout gain of the track: 0 silences what Bob's
  // device plays, the frame listener still gets the PCM.
  EXPECT_TRUE(WaitUntil([&] { return PlayedLevel(playout, 9600) > 500; }));
  remote_audio->SetVolume(0.0);
  const int loud_before = pcm.loud;
  EXPECT_TRUE(WaitUntil([&] { return PlayedLevel(playout, 9600) == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return pcm.loud > loud_before + 10; }));
  remote_audio->SetVolume(1.0);
  EXPECT_TRUE(WaitUntil([&] { return PlayedLevel(playout, 9600) > 500; }));

  audio->SetMuted(true);
  EXPECT_TRUE(mutes.WaitFor(audio_id + " muted"));
  EXPECT_TRUE(remote_audio->IsMuted());

  // Destroyed while published, as ZVRTC::DestroyLocalTrack does it: the
  // public object goes at once, the room unpublishes the internal, and the
  // store frees it once its kit track has left the connection.
  std::weak_ptr<ZVTrackInternal> video_internal = TrackInternalOf(video.get());
  {
    std::shared_ptr<ZVTrackInternal> internal = TrackInternalOf(video.get());
    internal->GetTrackInfo()->destroyed = true;
    pusher.Stop();
    video.reset();
    alice.room->UnPublish({internal.get()});
  }
  EXPECT_TRUE(bob.listener.WaitForLine("unpublished alice " + video_id));
  EXPECT_TRUE(WaitUntil([&] { return video_internal.expired(); }));
  EXPECT_FALSE(alice.room->GetTrackRecord(kLocalRecords, "1"));

  // Kept across the end of its engine: detached first, as the facade does
  // before it destroys a room manager, then pushed to from another thread
  // while the room manager goes. It answers neutrally from then on.
  Pusher late(nullptr, audio.get());
  TrackInternalHolderOf(audio.get())->DetachInternal();
  alice.room->Leave();
  alice.room.reset();
  EXPECT_EQ(kZVErrorNotConnected,
            audio->PushAudioFrame(nullptr, 0, 16, 44100, 2));
  late.Stop();
  EXPECT_EQ("", audio->GetTrackID());
  EXPECT_EQ(-1, audio->GetSourceType());
  EXPECT_EQ(0.0f, audio->GetVolumeLevel());
  audio->SetMuted(false);
  audio.reset();
  std::remove(playout.c_str());
}

TEST(MicrophoneRoadTest, TheMicrophoneMixesDesktopAudioIntoWhatItSends) {
  ASSERT_TRUE(RoadEnvironment::instance->pulse->running());
  LoudBlocks captured;
  LoudBlocks heard;
  PublishResults result;
  Client alice("alice", true);
  Client bob("bob", false);
  alice.Join("microphone-road");
  bob.Join("microphone-road");
  ZVMicrophoneAudioTrackConfig config;
  config.audio_quality = {48000, 1, 16, 32};
  config.tag = "mic";
  std::unique_ptr<ZVMicrophoneAudioTrackImpl> microphone(
      ZVMicrophoneAudioTrackImpl::Create(alice.room.get(), "1", config));
  ASSERT_TRUE(microphone);
  EXPECT_EQ(kSourceTypeMicrophone, microphone->GetSourceType());
  EXPECT_TRUE(microphone->internal()->GetTrackInfo()->master);
  alice.room->Publish({TrackInternalOf(microphone.get()).get()}, &result);
  EXPECT_EQ(std::vector<std::string>{"published"}, result.Wait(1));
  ZVRemoteAudioTrack* remote = bob.WaitRemoteAudio();
  ASSERT_TRUE(remote);
  remote->SetAudioFrameListener(&heard);

  // The null source records silence; the listener gets every block.
  microphone->SetAudioFrameListener(&captured);
  EXPECT_TRUE(WaitUntil([&] { return captured.quiet_run >= 20; }));
  EXPECT_EQ(0, captured.loud);

  // Desktop audio: what plays on the default sink goes into the sent audio.
  zvtest::TonePlayer tone("zv_sink");
  microphone->MixAudioWithSoundCard(true, 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return captured.loud >= 20; }));
  EXPECT_TRUE(WaitUntil([&] { return heard.loud >= 20; }));
  EXPECT_GT(microphone->GetVolumeLevel(), 0.0f);
  // The capture volume scales it; 0 is silence.
  microphone->SetVolume(0.0);
  EXPECT_TRUE(WaitUntil([&] { return captured.quiet_run >= 20; }));
  microphone->SetVolume(1.0);
  EXPECT_TRUE(WaitUntil([&] { return captured.quiet_run == 0; }));
  microphone->MixAudioWithSoundCard(false, 1.0f);
  EXPECT_TRUE(WaitUntil([&] { return captured.quiet_run >= 20; }));

  // A track destroyed while published may have its internal freed after the
  // next audio track has set its listener: it leaves that listener alone.
  std::unique_ptr<ZVCustomAudioTrackImpl> earlier(
      ZVCustomAudioTrackImpl::Create(alice.room.get(), "2",
                                     ZVCustomAudioTrackConfig()));
  ASSERT_TRUE(earlier);
  LoudBlocks earlier_blocks;
  earlier->SetAudioFrameListener(&earlier_blocks);
  std::shared_ptr<ZVTrackInternal> kept = TrackInternalOf(earlier.get());
  kept->GetTrackInfo()->destroyed = true;
  earlier.reset();
  EnableCustomAudioInternal(false);  // as the next microphone track's create
  microphone->SetAudioFrameListener(&captured);
  kept.reset();
  const int blocks = captured.blocks;
  EXPECT_TRUE(WaitUntil([&] { return captured.blocks >= blocks + 20; }));

  microphone->SetAudioFrameListener(nullptr);
  microphone.reset();
}

}  // namespace
}  // namespace test
}  // namespace zelvo
