// The facade's local tracks: one audio-source track at a time and any number
// of custom videos, local ids counted from 1 after every start-up with
// refusals consuming none, tracks that outlive their engine failing cleanly,
// and a published track destroyed.
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/integration/facade/facade_test_environment.h"
#include "tests/integration/facade/road_media.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

using test::FacadeEnvironment;
using test::ReadFile;

class LocalTracksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_dir_ =
        ::testing::TempDir() + "facade_tracks_" + std::to_string(getpid());
    ASSERT_EQ(0, ZVRTC::SetLogFile(kLogInfo, log_dir_, "tracks.log"));
    ZVRTC::Init(setting_, nullptr);
  }
  void TearDown() override { ZVRTC::DeInint(); }
  // The local ids of the destroyed tracks, in order, from the log.
  std::vector<std::string> DestroyedIds() const {
    const std::string log = ReadFile(log_dir_ + "/tracks.log");
    const std::string key = "zelvo::ZVRTC::DestroyLocalTrack local_id:";
    std::vector<std::string> ids;
    for (size_t at = log.find(key); at != std::string::npos;
         at = log.find(key, at + 1)) {
      const size_t start = at + key.size();
      ids.push_back(log.substr(start, log.find_first_of(" \n", start) - start));
    }
    return ids;
  }

  ZVRTCSetting setting_;
  std::string log_dir_;
  ZVMicrophoneAudioTrackConfig microphone_config_;
  ZVCustomAudioTrackConfig custom_audio_config_;
  ZVCustomVideoTrackConfig video_config_;
};

TEST_F(LocalTracksTest, OneAudioSourceAtATimeAndIdsFromOne) {
  ZVMicrophoneAudioTrack* microphone =
      ZVRTC::CreateMicrophoneAudioTrack(microphone_config_);
  ASSERT_NE(nullptr, microphone);  // "1"
  EXPECT_TRUE(microphone->IsAudio());
  EXPECT_EQ(nullptr, ZVRTC::CreateCustomAudioTrack(custom_audio_config_));
  EXPECT_EQ(nullptr, ZVRTC::CreateMicrophoneAudioTrack(microphone_config_));
  std::vector<ZVCustomVideoTrack*> videos;
  for (int i = 0; i < 3; ++i) {  // "2", "3", "4"
    videos.push_back(ZVRTC::CreateCustomVideoTrack(video_config_));
    ASSERT_NE(nullptr, videos.back());
    EXPECT_TRUE(videos.back()->IsVideo());
  }
  ZVRTC::DestroyLocalTrack(microphone);
  ZVCustomAudioTrack* custom_audio =
      ZVRTC::CreateCustomAudioTrack(custom_audio_config_);  // "5"
  ASSERT_NE(nullptr, custom_audio);
  EXPECT_EQ(nullptr, ZVRTC::CreateMicrophoneAudioTrack(microphone_config_));
  ZVRTC::DestroyLocalTrack(videos[1]);
  ZVRTC::DestroyLocalTrack(custom_audio);
  ZVRTC::DestroyLocalTrack(videos[0]);
  ZVLocalTrack* const last = videos[2];
  ZVRTC::DestroyLocalTrack(last);
  ZVRTC::DestroyLocalTrack(last);  // gone already: not found

  // A start-up counts from 1 again.
  ZVRTC::Init(setting_, nullptr);
  ZVRTC::DestroyLocalTrack(ZVRTC::CreateCustomVideoTrack(video_config_));
  EXPECT_EQ((std::vector<std::string>{"1", "3", "5", "2", "4", "", "1"}),
            DestroyedIds());
}

TEST_F(LocalTracksTest, TracksThatOutliveTheirEngineFailCleanly) {
  ZVCustomVideoTrack* video = ZVRTC::CreateCustomVideoTrack(video_config_);
  ZVCustomAudioTrack* audio =
      ZVRTC::CreateCustomAudioTrack(custom_audio_config_);
  ASSERT_TRUE(video && audio);
  std::vector<uint8_t> picture(test::kRoadWidth * test::kRoadHeight * 3 / 2);
  std::vector<uint8_t> pcm(1920);
  EXPECT_EQ(
      0, video->PushVideoFrame(picture.data(), picture.size(), test::kRoadWidth,
                               test::kRoadHeight, 1, kVideoTypeI420, 0, false));

  ZVRTC::Init(setting_, nullptr);  // a new engine: the tracks lose theirs
  for (ZVLocalTrack* track : std::vector<ZVLocalTrack*>{video, audio}) {
    EXPECT_FALSE(track->IsAudio() || track->IsVideo() || track->IsMuted());
    EXPECT_EQ("", track->GetTrackID());
    EXPECT_EQ("", track->GetTag());
    track->SetMuted(true);
  }
  EXPECT_EQ(
      kZVErrorNotConnected,
      video->PushVideoFrame(picture.data(), picture.size(), test::kRoadWidth,
                            test::kRoadHeight, 2, kVideoTypeI420, 0, false));
  EXPECT_EQ(kZVErrorNotConnected,
            audio->PushAudioFrame(pcm.data(), pcm.size(), 16, 48000, 2));
  // Its slot stays taken until the application destroys it.
  EXPECT_EQ(nullptr, ZVRTC::CreateMicrophoneAudioTrack(microphone_config_));
  ZVRTC::DestroyLocalTrack(audio);
  ZVMicrophoneAudioTrack* microphone =
      ZVRTC::CreateMicrophoneAudioTrack(microphone_config_);
  EXPECT_NE(nullptr, microphone);

  ZVRTC::DeInint();  // the same without any engine
  EXPECT_FALSE(microphone->IsAudio());
  ZVRTC::DestroyLocalTrack(microphone);
  ZVRTC::DestroyLocalTrack(video);
  EXPECT_EQ(nullptr, ZVRTC::CreateCustomVideoTrack(video_config_));
}

TEST_F(LocalTracksTest, PublishedTracksAcrossDestroyAndRestart) {
  test::RecordingListener listener;
  ZVRTCClient* client = ZVRTC::CreateClient(&listener);
  client->Join(FacadeEnvironment::TokenFor("tracks-room", "eve"), "");
  ASSERT_TRUE(listener.WaitForLine("state 2"));
  video_config_.encoder_config = {test::kRoadWidth, test::kRoadHeight,
                                  test::kRoadFps, 500};
  ZVCustomVideoTrack* first = ZVRTC::CreateCustomVideoTrack(video_config_);
  ZVCustomVideoTrack* second = ZVRTC::CreateCustomVideoTrack(video_config_);
  test::PublishResult published;
  client->Publish({first, second}, &published);
  ASSERT_EQ(std::vector<std::string>{"published"}, published.Wait(1));
  EXPECT_EQ(2u, client->GetPublishedTracks().size());

  // Destroyed while published: it leaves the published list and the room.
  ZVRTC::DestroyLocalTrack(first);
  ASSERT_EQ(1u, client->GetPublishedTracks().size());
  EXPECT_EQ(second, client->GetPublishedTracks().front());

  // A restart while the other is published: the old client and track are
  // inert, and the new engine works.
  ZVRTC::Init(setting_, nullptr);
  EXPECT_FALSE(second->IsVideo());
  EXPECT_TRUE(client->GetPublishedTracks().empty());
  client->Leave();
  ZVRTC::DestroyLocalTrack(second);
  ZVRTC::DestroyClient(client);
  EXPECT_NE(nullptr, ZVRTC::CreateCustomVideoTrack(video_config_));
}

}  // namespace
}  // namespace zelvo
