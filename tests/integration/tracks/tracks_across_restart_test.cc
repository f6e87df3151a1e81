// Local tracks that the application keeps while the engine they were made
// with stops or starts again, through the library's public interface only:
// they answer neutrally and refuse pushes, their slots stay taken until
// DestroyLocalTrack, and destroying them afterwards is safe.
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/fixtures/pulse_environment.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

ZVCustomVideoTrackConfig VideoConfig() {
  ZVCustomVideoTrackConfig config;
  config.encoder_config = {320, 240, 15, 300};
  config.tag = "kept";
  return config;
}

ZVCustomAudioTrackConfig AudioConfig() {
  ZVCustomAudioTrackConfig config;
  config.audio_quality = {48000, 2, 16, 48};
  config.tag = "kept";
  return config;
}

// Every operation of a stale video track, none of which may reach the engine
// that made it.
void ExpectStaleVideo(ZVCustomVideoTrack* track) {
  EXPECT_EQ("", track->GetTrackID());
  EXPECT_EQ("", track->GetTag());
  EXPECT_FALSE(track->IsVideo());
  EXPECT_FALSE(track->IsMuted());
  track->SetMuted(true);
  EXPECT_FALSE(track->IsMuted());
  track->SetVideoFrameListener(nullptr);
  track->Play(ZVVideoRenderSetting());
  track->SendSEI("content", "uuid", 1);
  track->StartCrop(0, 0, 16, 16);
  track->StopCrop();
  track->StartScale(16, 16);
  track->StopScale();
  const std::vector<uint8_t> frame(320 * 240 * 3 / 2, 0x80);
  EXPECT_EQ(kZVErrorNotConnected,
            track->PushVideoFrame(frame.data(), frame.size(), 320, 240, 0, 1, 0,
                                  false));
}

void ExpectStaleAudio(ZVCustomAudioTrack* track) {
  EXPECT_EQ("", track->GetTag());
  EXPECT_FALSE(track->IsAudio());
  track->SetMuted(true);
  track->SetAudioFrameListener(nullptr);
  track->SetVolume(0.5);
  EXPECT_EQ(0.0f, track->GetVolumeLevel());
  track->MixAudioWithSoundCard(true, 0.5f);
  const std::vector<uint8_t> pcm(3840, 0);
  EXPECT_EQ(kZVErrorNotConnected,
            track->PushAudioFrame(pcm.data(), pcm.size(), 16, 48000, 2));
}

TEST(TracksAcrossRestartTest, ARestartLeavesKeptTracksInertUntilDestroyed) {
  ZVRTCSetting setting;
  ZVCustomVideoTrackConfig video_config = VideoConfig();
  ZVCustomAudioTrackConfig audio_config = AudioConfig();
  ZVRTC::Init(setting, nullptr);
  ZVCustomVideoTrack* video = ZVRTC::CreateCustomVideoTrack(video_config);
  ZVCustomAudioTrack* audio = ZVRTC::CreateCustomAudioTrack(audio_config);
  ASSERT_TRUE(video && audio);
  EXPECT_EQ("kept", video->GetTag());
  EXPECT_TRUE(audio->IsAudio());

  ZVRTC::Init(setting, nullptr);  // the engine starts again
  ExpectStaleVideo(video);
  ExpectStaleAudio(audio);
  // The audio slot stays taken by the stale track until it is destroyed.
  EXPECT_EQ(nullptr, ZVRTC::CreateCustomAudioTrack(audio_config));
  ZVRTC::DestroyLocalTrack(audio);
  ZVCustomAudioTrack* fresh = ZVRTC::CreateCustomAudioTrack(audio_config);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->IsAudio());

  ZVRTC::DeInint();  // and stops
  ExpectStaleAudio(fresh);
  ExpectStaleVideo(video);
  ZVRTC::DestroyLocalTrack(fresh);
  ZVRTC::DestroyLocalTrack(video);
}

TEST(TracksAcrossRestartTest, AnImplicitEngineTakesItsTracksAlong) {
  ZVRTCClient* client = ZVRTC::CreateClient(nullptr);
  ASSERT_TRUE(client);
  ZVCustomVideoTrackConfig video_config = VideoConfig();
  ZVCustomVideoTrack* video = ZVRTC::CreateCustomVideoTrack(video_config);
  ASSERT_TRUE(video);
  ZVRTC::DestroyClient(client);  // stops the implicit engine
  ExpectStaleVideo(video);
  ZVRTC::DestroyLocalTrack(video);
}

}  // namespace
}  // namespace zelvo
