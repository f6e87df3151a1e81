/*
 * Runs MergeController against a fake host and a mock client and compares the stream
 * configurations and track layouts that it sends. Most tests put tracks into the host or the
 * client's user list, start a merge through StartAndCaptureLayout and compare the captured entries
 * as tuples. That helper verifies and clears the client's expectations before it returns, so an
 * expectation about the start has to be set before it is called, and one about a later step after
 * it.
 */
#include "demo/core/merge_controller.h"

#include <list>
#include <string>
#include <tuple>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/demo/fake_window_host.h"
#include "tests/demo/mock_client.h"
#include "tests/demo/mock_tracks.h"

namespace zvdemo_test {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::NiceMock;
using ::testing::SaveArg;
using zelvo::ZVTranscodingLiveStreamingConfig;
using zelvo::ZVTranscodingLiveStreamingTrack;
using zvdemo::MergeConfigSink;
using zvdemo::MergeController;
using zvdemo::MergeStreamingConfig;

// track id, x, y, z, width, height, stretch mode, SEI support
using Shape = std::tuple<std::string, int, int, int, int, int, int, bool>;

// Tuples compare as a whole, so a test can state a complete entry in one line. The order of the
// list is kept and so is checked as well.
std::vector<Shape> Shapes(
    const std::list<ZVTranscodingLiveStreamingTrack>& entries) {
  std::vector<Shape> shapes;
  for (const ZVTranscodingLiveStreamingTrack& e : entries) {
    shapes.emplace_back(e.track_id, e.x, e.y, e.z, e.width, e.height,
                        e.stretch_mode, e.support_sei);
  }
  return shapes;
}

// The shape of an entry without a picture: an empty rectangle at layer 0, stretch mode -1 and no
// SEI. A camera whose video is switched off is expected in this shape too.
Shape Audio(const std::string& id) {
  return {id, 0, 0, 0, 0, 0, -1, false};
}

// Only the ingest host and the two image addresses are set here; sizes, rates and positions come
// from Defaults, so the numbers expected in the tests are those defaults.
MergeStreamingConfig TestConfig() {
  zvdemo::LiveStreamingSettings settings;
  settings.ingest_host = "ingest.test:1935";
  settings.watermark_url = "http://images.test/mark.png";
  settings.background_url = "http://images.test/back.png";
  return MergeStreamingConfig::Defaults(settings);
}

class MergeControllerTest : public ::testing::Test {
 protected:
  MergeControllerTest() : controller_(&host_, TestConfig()) {
    host_.client_ptr = &client_;
  }

  // The host starts without tracks, so a test that does not call this merges no local ones.
  void WithLocalTracks() {
    host_.camera = &camera_;
    host_.microphone = &microphone_;
  }

  // Two users, each with one audio and two video tracks.
  void WithTwoRemoteUsers() {
    client_.remote_users = {
        {"bob", "", {&bob_audio_}, {&bob_video_1_, &bob_video_2_}},
        {"carol", "", {&carol_audio_}, {&carol_video_1_, &carol_video_2_}},
    };
  }

  std::list<ZVTranscodingLiveStreamingTrack> StartAndCaptureLayout() {
    std::list<ZVTranscodingLiveStreamingTrack> layout;
    // WillOnce demands exactly one call. If none came, the returned list would be empty, but the
    // verification below would fail the test, so an empty result really means that an empty layout
    // was sent.
    EXPECT_CALL(client_, SetTranscodingLiveStreamingTracks("room1_merge", _))
        .WillOnce(SaveArg<1>(&layout));
    controller_.OnMergeCheck(true);
    ::testing::Mock::VerifyAndClearExpectations(&client_);
    return layout;
  }

  FakeWindowHost host_;
  NiceMock<MockClient> client_;
  NiceMock<MockCameraTrack> camera_{"cam-1"};
  NiceMock<MockMicrophoneTrack> microphone_{"mic-1"};
  NiceMock<MockRemoteAudioTrack> bob_audio_{"bob-a", "bob"};
  NiceMock<MockRemoteVideoTrack> bob_video_1_{"bob-v1", "bob"};
  NiceMock<MockRemoteVideoTrack> bob_video_2_{"bob-v2", "bob"};
  NiceMock<MockRemoteAudioTrack> carol_audio_{"carol-a", "carol"};
  NiceMock<MockRemoteVideoTrack> carol_video_1_{"carol-v1", "carol"};
  NiceMock<MockRemoteVideoTrack> carol_video_2_{"carol-v2", "carol"};
  // Declared last, so it is destroyed before the host, client and tracks it works with.
  MergeController controller_;
};

TEST_F(MergeControllerTest, StartSendsTheWholeConfigurationUnderTheRoomsId) {
  ZVTranscodingLiveStreamingConfig started;
  EXPECT_CALL(client_,
              StartLiveStreaming(
                  ::testing::A<const ZVTranscodingLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&started));
  // Also verifies the StartLiveStreaming expectation set above, so started is filled when the
  // checks begin.
  StartAndCaptureLayout();

  EXPECT_TRUE(controller_.merging());
  EXPECT_EQ(controller_.stream_id(), "room1_merge");
  EXPECT_EQ(started.stream_id, "room1_merge");
  // The host from TestConfig stands with its port, 1935, in front of the stream's path.
  EXPECT_EQ(started.publish_url,
            "rtmp://ingest.test:1935/sdk-live/window-forward?serialnum=1");
  EXPECT_EQ(started.merge_background.url, "http://images.test/back.png");
  EXPECT_EQ(
      std::make_tuple(started.merge_background.x, started.merge_background.y,
                      started.merge_background.width,
                      started.merge_background.height),
      std::make_tuple(0, 0, 300, 100));
  ASSERT_EQ(started.watermarks.size(), 1u);
  EXPECT_EQ(started.watermarks.front().url, "http://images.test/mark.png");
  EXPECT_EQ(std::make_tuple(started.watermarks.front().width,
                            started.watermarks.front().height),
            std::make_tuple(80, 80));
  EXPECT_EQ(
      std::make_tuple(started.width, started.height, started.fps,
                      started.bitrate, started.min_bitrate, started.max_bitrate,
                      started.hold_last_frame, started.stretch_mode),
      std::make_tuple(480, 480, 20, 800000, 500000, 1000000, false, 0));
}

TEST_F(MergeControllerTest, StartWithNothingInTheRoomSetsAnEmptyLayout) {
  EXPECT_THAT(StartAndCaptureLayout(), IsEmpty());
}

TEST_F(MergeControllerTest, LayoutTakesLocalTracksAndEachUsersFirstTracks) {
  WithLocalTracks();
  WithTwoRemoteUsers();
  // Local entries come first, then each user's audio and video in the order of the user list. Of
  // the two videos per user only the first is taken, and both users get the same rectangle at 200,
  // 200. The camera is the one entry with SEI support.
  EXPECT_THAT(
      Shapes(StartAndCaptureLayout()),
      ElementsAre(Audio("mic-1"), Shape{"cam-1", 0, 0, 1, 200, 200, -1, true},
                  Audio("bob-a"),
                  Shape{"bob-v1", 200, 200, 1, 200, 200, -1, false},
                  Audio("carol-a"),
                  Shape{"carol-v1", 200, 200, 1, 200, 200, -1, false}));
  // Two users with one audio and one video entry each make 4; the two local entries are not
  // counted.
  EXPECT_EQ(controller_.remote_layout().size(), 4u);
}

TEST_F(MergeControllerTest, LayoutFollowsTheSettingsAndTheStretchBox) {
  WithLocalTracks();
  WithTwoRemoteUsers();
  MergeStreamingConfig config = TestConfig();
  config.local_video = false;
  config.remote_audio = false;
  config.remote_x = 10;
  config.remote_width = 320;
  controller_.SetMergeConfig(config);
  controller_.SetStretchEntries(true);

  // The two switches act differently: without local video the camera stays in the list as an entry
  // without a picture, while without remote audio those entries are missing altogether. The
  // stretch box turns -1 into 2 on entries with a picture only. The changed x and width arrive as
  // 10 and 320, while y and height keep their default of 200.
  EXPECT_THAT(Shapes(StartAndCaptureLayout()),
              ElementsAre(Audio("mic-1"), Audio("cam-1"),
                          Shape{"bob-v1", 10, 200, 1, 320, 200, 2, false},
                          Shape{"carol-v1", 10, 200, 1, 320, 200, 2, false}));
}

TEST_F(MergeControllerTest, StopSendsTheSameConfigurationAndKeepsTheLayout) {
  WithTwoRemoteUsers();
  StartAndCaptureLayout();
  ZVTranscodingLiveStreamingConfig stopped;
  EXPECT_CALL(client_,
              StopLiveStreaming(
                  ::testing::A<const ZVTranscodingLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&stopped));
  // The stop repeats the configuration of the start, watermark and bitrate included, not just the
  // stream id.
  controller_.OnMergeCheck(false);

  EXPECT_FALSE(controller_.merging());
  EXPECT_EQ(stopped.stream_id, "room1_merge");
  EXPECT_EQ(stopped.watermarks.size(), 1u);
  EXPECT_EQ(stopped.bitrate, 800000);

  // A restart remembers the remote entries again; the first video entry
  // stays the one that a member change picks.
  StartAndCaptureLayout();
  // Each start adds 2 users times 2 entries to what is remembered, so two starts make 8; the stop
  // in between removes none.
  EXPECT_EQ(controller_.remote_layout().size(), 8u);
  std::list<ZVTranscodingLiveStreamingTrack> added;
  EXPECT_CALL(client_, SetTranscodingLiveStreamingTracks("room1_merge", _))
      .WillOnce(SaveArg<1>(&added));
  // Sends one entry rather than the whole layout: the first remembered remote video, bob's.
  // Carol's is not sent.
  controller_.SetMergeMember(MergeConfigSink::Member::kRemoteVideo, true);
  EXPECT_THAT(Shapes(added),
              ElementsAre(Shape{"bob-v1", 200, 200, 1, 200, 200, -1, false}));

  controller_.OnLeave();
  EXPECT_THAT(controller_.remote_layout(), IsEmpty());
}

TEST_F(MergeControllerTest, MemberChangesActOnlyWhileMergingAndOnlyWithATrack) {
  WithTwoRemoteUsers();
  EXPECT_CALL(client_, SetTranscodingLiveStreamingTracks(_, _)).Times(0);
  EXPECT_CALL(client_, RemoveTranscodingLiveStreamingTracks(_, _)).Times(0);
  // The microphone is there, so the missing merge is the only reason why no call may follow.
  host_.microphone = &microphone_;
  controller_.SetMergeMember(MergeConfigSink::Member::kLocalAudio, true);
  ::testing::Mock::VerifyAndClearExpectations(&client_);

  StartAndCaptureLayout();
  // Now the merge runs, but there is no camera to add, so again nothing may be sent.
  host_.camera = nullptr;
  EXPECT_CALL(client_, SetTranscodingLiveStreamingTracks(_, _)).Times(0);
  controller_.SetMergeMember(MergeConfigSink::Member::kLocalVideo, true);
  ::testing::Mock::VerifyAndClearExpectations(&client_);

  struct Case {
    MergeConfigSink::Member member;
    bool included;
    Shape entry;
  };
  // All cases share the merge started above and run in this order. Adding and removing a member
  // send the same entry, and a remote member stands for the first remembered entry of its kind,
  // which is bob's.
  const Case cases[] = {
      {MergeConfigSink::Member::kLocalAudio, true, Audio("mic-1")},
      {MergeConfigSink::Member::kLocalAudio, false, Audio("mic-1")},
      {MergeConfigSink::Member::kRemoteAudio, false, Audio("bob-a")},
      {MergeConfigSink::Member::kRemoteVideo, false,
       Shape{"bob-v1", 200, 200, 1, 200, 200, -1, false}},
  };
  for (const Case& c : cases) {
    std::list<ZVTranscodingLiveStreamingTrack> sent;
    // Inclusion goes through the Set call and exclusion through the Remove call. The expectations
    // are cleared after each case, so one case cannot satisfy or disturb the next.
    if (c.included) {
      EXPECT_CALL(client_, SetTranscodingLiveStreamingTracks("room1_merge", _))
          .WillOnce(SaveArg<1>(&sent));
    } else {
      EXPECT_CALL(client_,
                  RemoveTranscodingLiveStreamingTracks("room1_merge", _))
          .WillOnce(SaveArg<1>(&sent));
    }
    controller_.SetMergeMember(c.member, c.included);
    ::testing::Mock::VerifyAndClearExpectations(&client_);
    EXPECT_THAT(Shapes(sent), ElementsAre(c.entry));
  }
}

TEST_F(MergeControllerTest, WithoutAClientTheCheckBoxDoesNothing) {
  // Overrides the client set by the fixture. The box then changes no state: no merge is noted, and
  // the stream id, which a start sets, stays empty.
  host_.client_ptr = nullptr;
  controller_.OnMergeCheck(true);
  EXPECT_FALSE(controller_.merging());
  EXPECT_TRUE(controller_.stream_id().empty());
}

TEST_F(MergeControllerTest, NewSettingsTakeEffectAtTheNextStart) {
  StartAndCaptureLayout();
  MergeStreamingConfig config = TestConfig();
  config.width = 1280;
  controller_.SetMergeConfig(config);
  // This is set up before the stop, because StartAndCaptureLayout verifies and clears it. The
  // single start allowed here must carry the new width of 1280.
  ZVTranscodingLiveStreamingConfig restarted;
  EXPECT_CALL(client_,
              StartLiveStreaming(
                  ::testing::A<const ZVTranscodingLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&restarted));
  controller_.OnMergeCheck(false);
  StartAndCaptureLayout();
  EXPECT_EQ(restarted.width, 1280);
}

}  // namespace
}  // namespace zvdemo_test
