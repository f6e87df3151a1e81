// The remote track objects over their internals, before any subscription:
// what each operation reports and leaves in the record for the sinks that
// the subscription makes later, and how they end.
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "src/room/room_manager.h"
#include "src/room/zv_remote_audio_track_impl.h"
#include "src/room/zv_remote_video_track_impl.h"
#include "src/rtc/audio_sink.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/unit/tracks/api_items.h"

namespace zelvo {
namespace test {
namespace {

// Checks the public remote track objects against internals that the fixture fills by hand, without
// joining a room. The tests call a public object, then look in two places: the record that the
// internal hands out through GetTrackInfo(), and the API report items, searched by function name
// and mostly by track id. The fixture keeps its own shared pointers to the internals, so a test
// can change the record behind a public object, or read it after that object is gone.
class InfoChanges : public ZVTrackInfoChangedListener {
 public:
  void OnVideoProfileChanged(const std::string&,
                             const std::string&,
                             ZVTrackProfile) override {}
  void OnMuteStateChanged(const std::string&,
                          const std::string&,
                          bool) override {}
};

// Ignores the samples it is given: the tests only compare its address with the pointer kept in the
// record.
class Pcm : public ZVAudioFrameListener {
 public:
  void OnAudioFrame(const std::string&,
                    const std::string&,
                    const void*,
                    int,
                    int,
                    int,
                    int) override {}
};

// Remote tracks of `user` as the room manager makes them for an
// announcement, over a room manager that never joins.
class RemoteTracksTest : public ::testing::Test {
 protected:
  RemoteTracksTest() : room_(ZVRTCSetting()) {
    video_internal_ = std::make_shared<ZVRemoteVideoTrackInternal>(&room_);
    audio_internal_ = std::make_shared<ZVRemoteAudioTrackInternal>(&room_);
    Fill(video_internal_.get(), "rv-1", "video");
    Fill(audio_internal_.get(), "ra-1", "audio");
    video_ = std::make_unique<ZVRemoteVideoTrackImpl>(video_internal_);
    audio_ = std::make_unique<ZVRemoteAudioTrackImpl>(audio_internal_);
  }
  // Takes the base class pointer, so one helper serves both kinds of track. The tag is built from
  // the kind, which gives the "tag-audio" expected by the getter test.
  static void Fill(ZVTrackInternal* internal,
                   const std::string& id,
                   const std::string& kind) {
    ZVTrackInfo info;
    info.track_id = id;
    info.user_id = "alice";
    info.kind = kind;
    info.tag = "tag-" + kind;
    info.side = 2;
    // True for the video record and false for the audio one; IsMultiProfileEnabled() on the video
    // track depends on it.
    info.multi_stream = kind == "video";
    internal->SetTrackInfo(info);
  }

  // Stays ahead of the tracks: both internals are given its address, and members are destroyed in
  // reverse order, so the room outlives the fixture's hold on them.
  RoomManager room_;
  std::shared_ptr<ZVRemoteVideoTrackInternal> video_internal_;
  std::shared_ptr<ZVRemoteAudioTrackInternal> audio_internal_;
  std::unique_ptr<ZVRemoteVideoTrackImpl> video_;
  std::unique_ptr<ZVRemoteAudioTrackImpl> audio_;
};

TEST_F(RemoteTracksTest, GettersReadTheRecord) {
  EXPECT_EQ("rv-1", video_->GetTrackID());
  EXPECT_EQ("alice", video_->GetUserID());
  EXPECT_EQ("tag-audio", audio_->GetTag());
  EXPECT_TRUE(video_->IsVideo());
  EXPECT_FALSE(video_->IsAudio());
  EXPECT_TRUE(audio_->IsAudio());
  EXPECT_FALSE(audio_->IsMuted());
  EXPECT_TRUE(video_->IsMultiProfileEnabled());
  EXPECT_FALSE(audio_->IsSubscribed());
  // Written straight into the record in place of a real subscription. The public object must see
  // it on the next call, so it may not keep a copy of the state from its construction.
  video_internal_->GetTrackInfo()->connected = true;
  EXPECT_TRUE(video_->IsSubscribed());
  const char kIsSubscribed[] = "zelvo::ZVRemoteTrackInternal::IsSubscribed";
  // The report carries the name of the base class for both kinds, so only the track id tells them
  // apart. Each track was asked once, hence one item each.
  EXPECT_EQ(1u, ApiItemsWith(kIsSubscribed, "track_id", "rv-1").size());
  EXPECT_EQ(1u, ApiItemsWith(kIsSubscribed, "track_id", "ra-1").size());
}

TEST_F(RemoteTracksTest, ListenersWaitInTheRecordForTheSink) {
  // The record holds plain pointers to these locals, which die before the fixture's tracks do. By
  // the end of the test the audio pointer is cleared with null and the video ones by destroying
  // the video track.
  FrameRecorder frames;
  Pcm pcm;
  InfoChanges changes;
  video_->SetVideoFrameListener(&frames);
  audio_->SetAudioFrameListener(&pcm);
  video_->SetTrackInfoChangedListener(&changes);
  EXPECT_EQ(&frames, video_internal_->GetTrackInfo()->video_frame_listener);
  EXPECT_EQ(&pcm, audio_internal_->GetTrackInfo()->audio_frame_listener);
  EXPECT_EQ(&changes, video_internal_->GetTrackInfo()->info_changed_listener);

  const auto video_items =
      ApiItemsWith("zelvo::ZVRemoteVideoTrackImpl::SetVideoFrameListener",
                   "track_id", "rv-1");
  // Fatal on failure, because the next lines index the first item.
  ASSERT_EQ(1u, video_items.size());
  EXPECT_TRUE(video_items[0]["valid_listener"].asBool());
  EXPECT_TRUE(video_items[0]["valid_track"].asBool());
  const auto changed =
      ApiItemsWith("zelvo::ZVRemoteTrackInternal::SetTrackInfoChangedListener",
                   "track_id", "rv-1");
  ASSERT_EQ(1u, changed.size());
  EXPECT_TRUE(changed[0]["valid_listener"].asBool());
  // Null is a valid argument that takes the listener out. It is reported like any other call, so
  // the count goes from one to two.
  audio_->SetAudioFrameListener(nullptr);
  const auto audio_items =
      ApiItemsWith("zelvo::ZVRemoteAudioTrackImpl::SetAudioFrameListener",
                   "track_id", "ra-1");
  ASSERT_EQ(2u, audio_items.size());
  EXPECT_EQ(nullptr, audio_internal_->GetTrackInfo()->audio_frame_listener);

  // The public object goes first; the record its internal keeps (as the
  // subscribing side may) calls the application no more.
  video_.reset();
  EXPECT_EQ(nullptr, video_internal_->GetTrackInfo()->video_frame_listener);
  EXPECT_EQ(nullptr, video_internal_->GetTrackInfo()->info_changed_listener);
  EXPECT_EQ(nullptr, video_internal_->GetTrackInfo()->render_callback);
}

TEST_F(RemoteTracksTest, VolumeAndLevelReportTheirFirstCallOnly) {
  const std::string set = "zelvo::ZVRemoteAudioTrackImpl::SetVolume";
  const std::string get = "zelvo::ZVRemoteAudioTrackImpl::GetVolumeLevel";
  // The two volumes differ so that the single item shows which call it came from: 0.0 is the
  // first, 3.0 would be the second.
  audio_->SetVolume(0.0);
  audio_->SetVolume(3.0);
  // Without a sink in the record the level is zero, and five reads still leave one report.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(0.0f, audio_->GetVolumeLevel());
  const auto volume = ApiItemsWith(set, "track_id", "ra-1");
  ASSERT_EQ(1u, volume.size());
  EXPECT_EQ(0.0, volume[0]["volume"].asDouble());
  EXPECT_EQ(1u, ApiItemsWith(get, "track_id", "ra-1").size());
  // With a sink, the level is the sink's.
  auto sink = std::make_shared<AudioSink>();
  audio_internal_->GetTrackInfo()->audio_sink = sink;
  EXPECT_EQ(sink->GetVolumeLevel(), audio_->GetVolumeLevel());
}

TEST_F(RemoteTracksTest, VideoOperationsReportTheirArguments) {
  video_->SetProfile(kProfileLow);
  video_->Play(ZVVideoRenderSetting());
  const auto profile = ApiItemsWith("zelvo::ZVRemoteVideoTrackImpl::SetProfile",
                                    "track_id", "rv-1");
  ASSERT_EQ(1u, profile.size());
  // The profile is reported as its number, and kProfileLow is 0.
  EXPECT_EQ(0, profile[0]["profile"].asInt());
  EXPECT_TRUE(profile[0]["valid_track"].asBool());
  EXPECT_EQ(1u, ApiItemsWith("zelvo::ZVRemoteVideoTrackImpl::Play", "track_id",
                             "rv-1")
                    .size());
}

TEST_F(RemoteTracksTest, ADetachedRemoteTrackAnswersNeutrally) {
  // Counters go by function name alone, since a detached track has no id to search for. They are
  // set up before the calls they have to count.
  ApiItemCounter play("zelvo::ZVRemoteVideoTrackImpl::Play");
  ApiItemCounter volume("zelvo::ZVRemoteAudioTrackImpl::SetVolume");
  // The public objects stay alive without their internals, so each call below has to manage
  // without a record.
  video_->DetachInternal();
  audio_->DetachInternal();
  EXPECT_EQ("", video_->GetTrackID());
  // Even a video track denies being video here: the kind comes from the record, not from the class
  // of the public object.
  EXPECT_FALSE(video_->IsVideo());
  EXPECT_FALSE(video_->IsSubscribed());
  EXPECT_FALSE(video_->IsMultiProfileEnabled());
  EXPECT_EQ(-1, audio_->GetSourceType());
  EXPECT_EQ(0.0f, audio_->GetVolumeLevel());
  video_->Play(ZVVideoRenderSetting());
  video_->SetProfile(kProfileHigh);
  audio_->SetVolume(0.5);
  EXPECT_EQ(1u, play.Count());
  EXPECT_EQ(1u, volume.Count());
  // Takes the newest item, the one from the detached call. Play leaves the id out altogether.
  const Json::Value last_play =
      ApiItems("zelvo::ZVRemoteVideoTrackImpl::Play").back();
  EXPECT_FALSE(last_play["valid_track"].asBool());
  EXPECT_FALSE(last_play.isMember("track_id"));
  // JsonCpp reads a null member as an empty string, so this accepts an empty id as well as a null
  // one, unlike the check on Play above.
  EXPECT_EQ("", ApiItems("zelvo::ZVRemoteAudioTrackImpl::SetVolume")
                    .back()["track_id"]
                    .asString());
}

}  // namespace
}  // namespace test
}  // namespace zelvo
