// Publishing and subscribing through the local room server: two room
// managers in one process, real peer connections on loopback, frames and PCM
// fed by the test, decoded frames and PCM at the subscriber's listeners.
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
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
#include "gtest/gtest.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/room/room_manager.h"
#include "src/rtc/video_track_source.h"
#include "src/signal/signal_publish_manager.h"
#include "tests/fixtures/local_room_server.h"
#include "tests/integration/room/media_room_client.h"
#include "tests/unit/room/recording_client_listener.h"
#include "tools/localroom/media/media_forwarder.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

using test::FrameFeeder;
using test::PublishResults;
using test::VideoFrames;
using test::WaitUntil;

constexpr int kWidth = test::kFeedWidth;
constexpr int kHeight = test::kFeedHeight;
constexpr int kFps = test::kFeedFps;

class LocalRoomEnvironment : public ::testing::Environment {
 public:
  static LocalRoomEnvironment* instance;
  void SetUp() override {
    server = std::make_unique<test::LocalRoomServer>();
    ASSERT_TRUE(server->started());
    server->PointLibraryAtIt();
    // A name of this process's own: a run in another checkout must not
    // rewrite or remove it under this one.
    tone = ::testing::TempDir() + "publish_subscribe_tone_" +
           std::to_string(getpid()) + ".pcm";
    std::ofstream file(tone, std::ios::binary);
    for (int i = 0; i < 48000 * 2; ++i) {  // one second, stereo, 440 Hz
      const int16_t sample = static_cast<int16_t>(
          8000 * std::sin(2 * M_PI * 440 * (i / 2) / 48000.0));
      file.write(reinterpret_cast<const char*>(&sample), sizeof(sample));
    }
  }
  void TearDown() override {
    server.reset();
    std::remove(tone.c_str());
  }
  std::unique_ptr<test::LocalRoomServer> server;
  std::string tone;
};
LocalRoomEnvironment* LocalRoomEnvironment::instance =
    static_cast<LocalRoomEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new LocalRoomEnvironment()));

localroom::SignalServer& Signal() {
  return LocalRoomEnvironment::instance->server->signal();
}

class AudioFrames : public ZVAudioFrameListener {
 public:
  void OnAudioFrame(const std::string&,
                    const std::string&,
                    const void* pcm,
                    int size_bytes,
                    int bits,
                    int sample_rate,
                    int channels) override {
    const int16_t* samples = static_cast<const int16_t*>(pcm);
    for (int i = 0; i < size_bytes / 2; ++i) {
      if (std::abs(samples[i]) > 1000)
        ++loud;
    }
    this->sample_rate = sample_rate;
    ++blocks;
  }
  std::atomic<int> loud{0};
  std::atomic<int> blocks{0};
  std::atomic<int> sample_rate{0};
};

// A client of this program's server whose microphone plays the tone.
struct MediaClient : test::MediaRoomClient {
  explicit MediaClient(const std::string& user)
      : test::MediaRoomClient(user,
                              LocalRoomEnvironment::instance->server.get(),
                              LocalRoomEnvironment::instance->tone) {}
};

int ThreadsNamed(const std::string& name) {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir)
    return -1;
  while (dirent* entry = readdir(dir)) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name +
                       "/comm");
    std::string thread;
    if (std::getline(comm, thread) && thread == name)
      ++count;
  }
  closedir(dir);
  return count;
}

// One publisher, one subscriber: each published track answers once, the
// subscriber decodes frames of the published size and rate and audible PCM,
// statistics fill on both sides, mute reaches the subscriber, and unpublish
// reaches it too.
TEST(PublishSubscribeTest, TracksTravelThroughTheRoom) {
  // Outlive the clients, whose threads call them.
  VideoFrames frames;
  AudioFrames pcm;
  PublishResults camera_result, microphone_result;
  MediaClient alice("alice");
  MediaClient bob("bob");
  alice.Join("media-room");
  bob.room->SetAutoSubscribe(false);
  bob.Join("media-room");

  ZVTrackInternal* camera = alice.Camera("cam", false);
  ZVTrackInternal* microphone = alice.Microphone("mic");
  FrameFeeder feeder(alice.sources.back());
  alice.room->Publish({camera}, &camera_result);
  EXPECT_EQ(std::vector<std::string>{"published"}, camera_result.Wait(1));
  alice.room->Publish({microphone}, &microphone_result);
  EXPECT_EQ(std::vector<std::string>{"published"}, microphone_result.Wait(1));
  const std::string camera_id = camera->GetTrackInfo()->track_id;
  ASSERT_FALSE(camera_id.empty());

  std::shared_ptr<ZVTrackInternal> remote_video = bob.WaitRemote("video");
  std::shared_ptr<ZVTrackInternal> remote_audio = bob.WaitRemote("audio");
  ASSERT_TRUE(remote_video && remote_audio);
  EXPECT_EQ(camera_id, remote_video->GetTrackInfo()->track_id);
  remote_video->GetTrackInfo()->video_frame_listener = &frames;
  remote_audio->GetTrackInfo()->audio_frame_listener = &pcm;
  bob.room->Subscribe({remote_video.get(), remote_audio.get()});

  ASSERT_TRUE(WaitUntil([&] { return frames.frames >= 60; }, 20000))
      << frames.frames;
  EXPECT_EQ(kWidth, frames.width);
  EXPECT_EQ(kHeight, frames.height);
  EXPECT_EQ(kWidth * kHeight * 3 / 2, frames.size);
  // The stream's own rate, within what a loaded machine (sanitizers, many
  // tests at once) leaves of the 30 fps feed: no trickle, no duplicates.
  EXPECT_GT(frames.Rate(), kFps / 3.0);
  EXPECT_LT(frames.Rate(), kFps * 1.5);
  ASSERT_TRUE(WaitUntil([&] { return pcm.loud >= 48000; }))
      << pcm.blocks << " blocks, " << pcm.loud << " loud samples, sink "
      << (remote_audio->GetTrackInfo()->audio_sink != nullptr) << " bytes "
      << remote_audio->GetTrackInfo()->stats.bytes_received << " sent "
      << microphone->GetTrackInfo()->stats.bytes_sent << " ssrcs "
      << microphone->GetTrackInfo()->ssrcs.size() << " connected "
      << microphone->GetTrackInfo()->connected << " id "
      << microphone->GetTrackInfo()->track_id << " remote "
      << remote_audio->GetTrackInfo()->track_id;
  EXPECT_EQ(48000, pcm.sample_rate);
  {
    std::lock_guard<std::mutex> lock(bob.listener.mutex_);
    EXPECT_EQ(std::vector<std::string>{camera_id},
              bob.listener.subscribed_video);
    EXPECT_EQ(1u, bob.listener.subscribed_audio.size());
  }

  // Statistics on both sides, and a grade for the publisher's uplink.
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(camera->shared_fields_mutex());
    const ZVTrackStatistics& stats = camera->GetTrackInfo()->stats;
    return stats.bitrate_bps > 0 && stats.uplink_grade > 0 &&
           stats.video.frame_rate > 0;
  }));
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(remote_video->shared_fields_mutex());
    const ZVTrackStatistics& stats = remote_video->GetTrackInfo()->stats;
    return stats.bitrate_bps > 0 && stats.video.width == kWidth;
  }));
  EXPECT_GT(
      bob.room->GetRemoteAudioTrack(remote_audio->GetTrackInfo()->track_id)
          ->GetVolumeLevel(),
      0.0f);

  // A custom message reaches the other user.
  alice.room->SendCustomMessage({"bob"}, "m1", "hello");
  EXPECT_TRUE(bob.listener.WaitForLine("message alice hello"));
  EXPECT_TRUE(alice.room->GetMediaFactory());

  // Mute reaches the subscriber's record.
  alice.room->SendMuteSignal(camera_id, true);
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(remote_video->shared_fields_mutex());
    return remote_video->GetTrackInfo()->muted;
  }));

  // Unpublish: the subscriber hears of it.
  alice.room->UnPublish({camera});
  EXPECT_TRUE(bob.listener.WaitForLine("unpublished alice " + camera_id));
}

// A track muted before it is published is muted for the others once it
// is: for a member in the room when it comes and for one who joins later.
TEST(PublishSubscribeTest, MutedBeforePublishingStaysMuted) {
  PublishResults result;
  MediaClient dave("dave");
  MediaClient erin("erin");
  MediaClient frank("frank");
  dave.Join("muted-room");
  erin.room->SetAutoSubscribe(false);
  erin.Join("muted-room");
  ZVLocalTrackInternal* microphone = dave.Microphone("mic");
  microphone->SetMuted(true);
  dave.room->Publish({microphone}, &result);
  ASSERT_EQ(std::vector<std::string>{"published"}, result.Wait(1));

  frank.room->SetAutoSubscribe(false);
  frank.Join("muted-room");
  for (MediaClient* member : {&erin, &frank}) {
    std::shared_ptr<ZVTrackInternal> remote = member->WaitRemote("audio");
    ASSERT_TRUE(remote) << member->user;
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> lock(remote->shared_fields_mutex());
      return remote->GetTrackInfo()->muted;
    })) << member->user;
  }
}

// The server withholds the connected report: the publish answers 21008.
TEST(PublishSubscribeTest, MissingConnectedReportTimesOut) {
  PublishResults result;
  MediaClient carol("carol");
  carol.Join("timeout-room");
  Signal().SetAnswerDelay("on-pubpc-connected", -1);
  carol.room->Publish({carol.Microphone("mic")}, &result);
  EXPECT_EQ(std::vector<std::string>{"error 21008"}, result.Wait(1, 15000));
  Signal().SetAnswerDelay("on-pubpc-connected", 0);
}

// A Leave while a publish is under way ends every manager thread.
TEST(PublishSubscribeTest, LeaveDuringAPublishLeavesNothingRunning) {
  PublishResults result;
  {
    MediaClient dave("dave");
    dave.Join("leave-room");
    dave.room->Publish({dave.Microphone("mic")}, &result);
    ASSERT_TRUE(Signal().WaitForCommand("pubpc", "dave", 5000));
    dave.room->Leave();
    EXPECT_EQ(0, ThreadsNamed("signal-publish"));
    EXPECT_EQ(0, ThreadsNamed("signal-subscrib"));  // comm keeps 15 bytes
  }
  EXPECT_EQ(0, ThreadsNamed("signal-publish"));
}

// A publishing connection whose server side goes is rebuilt and its tracks
// published again; a restart request from the server restarts ICE.
TEST(PublishSubscribeTest, RebuildAfterADroppedConnectionAndIceRestart) {
  PublishResults result;
  MediaClient erin("erin");
  erin.Join("rebuild-room");
  ZVTrackInternal* microphone = erin.Microphone("mic");
  erin.room->Publish({microphone}, &result);
  ASSERT_EQ(std::vector<std::string>{"published"}, result.Wait(1));
  const std::string first_pc = Signal().PublishPcOf("erin");
  ASSERT_FALSE(first_pc.empty());

  const size_t before = Signal().received().size();
  ASSERT_TRUE(Signal().AskPcRestart(first_pc));
  EXPECT_TRUE(
      Signal().WaitForCommand("pubpc-restart", "erin", 5000, nullptr, before));

  ASSERT_TRUE(Signal().DropPc(first_pc));
  EXPECT_TRUE(WaitUntil([&] {
    const std::string pc = Signal().PublishPcOf("erin");
    return !pc.empty() && pc != first_pc;
  }));
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(microphone->shared_fields_mutex());
    return microphone->GetTrackInfo()->connected;
  }));
}

// A three-profile camera: three layers reach the server, and the subscriber
// is switched between them; the frames it decodes follow the layer.
TEST(PublishSubscribeTest, ThreeProfileTrackSwitchedBetweenProfiles) {
  VideoFrames frames;
  PublishResults result;
  MediaClient frank("frank");
  MediaClient grace("grace");
  frank.Join("simulcast-room");
  grace.room->SetAutoSubscribe(false);
  grace.Join("simulcast-room");
  ZVTrackInternal* camera = frank.Camera("cam", true);
  FrameFeeder feeder(frank.sources.back());
  frank.room->Publish({camera}, &result);
  ASSERT_EQ(std::vector<std::string>{"published"}, result.Wait(1));
  const std::string track_id = camera->GetTrackInfo()->track_id;
  ASSERT_TRUE(WaitUntil(
      [&] { return Signal().forwarder()->LayerCount(track_id) == 3; }));
  EXPECT_EQ(3u, camera->GetTrackInfo()->ssrcs.size());

  std::shared_ptr<ZVTrackInternal> remote = grace.WaitRemote("video");
  ASSERT_TRUE(remote);
  remote->GetTrackInfo()->video_frame_listener = &frames;
  grace.room->Subscribe({remote.get()});
  ASSERT_TRUE(
      WaitUntil([&] { return !Signal().SubscribePcOf("grace").empty(); }));
  const std::string leg = Signal().SubscribePcOf("grace");
  // Low, medium, low again: each switch lands on the asked layer, and the
  // decoded frames follow it. At 640x360 the kit's simulcast sends two
  // layers: half the size and the whole.
  const std::pair<int, int> steps[] = {{kProfileLow, kWidth / 2},
                                       {kProfileMedium, kWidth},
                                       {kProfileLow, kWidth / 2}};
  for (const auto& step : steps) {
    grace.room->SetSubscribeProfile(remote->GetTrackInfo(), step.first);
    EXPECT_TRUE(WaitUntil([&] {
      return Signal().forwarder()->ForwardedLayer(leg, track_id) == step.first;
    })) << step.first;
    EXPECT_TRUE(WaitUntil([&] { return frames.width == step.second; }))
        << step.first << " " << frames.width;
  }
  // The sender's statistics carry the layers it sends, by SSRC.
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(camera->shared_fields_mutex());
    const ZVTrackInfo* info = camera->GetTrackInfo();
    return info->layer_stats.size() == 2 &&
           info->layer_stats[0].bitrate_bps > 0 &&
           info->layer_stats[1].bitrate_bps > 0;
  }));
}

// Loss on the publisher's leg shows in its uplink loss and grade.
TEST(PublishSubscribeTest, LossyLegGradesTheUplinkPoor) {
  PublishResults result;
  MediaClient heidi("heidi");
  heidi.Join("lossy-room");
  ZVTrackInternal* camera = heidi.Camera("cam", false);
  FrameFeeder feeder(heidi.sources.back());
  heidi.room->Publish({camera}, &result);
  ASSERT_EQ(std::vector<std::string>{"published"}, result.Wait(1));
  localroom::LossPlan plan;
  plan.share = 0.3;
  ASSERT_TRUE(
      Signal().forwarder()->SetLoss(Signal().PublishPcOf("heidi"), plan));
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::lock_guard<std::mutex> lock(camera->shared_fields_mutex());
        const ZVTrackStatistics& stats = camera->GetTrackInfo()->stats;
        return stats.send_loss_rate > 9 && stats.uplink_grade == 4;
      },
      15000));
}

}  // namespace
}  // namespace zelvo
