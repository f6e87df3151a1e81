/*
 * Feeds button captions to DirectStreamingController and checks the caption it returns and the
 * configuration that reaches the client. A click with the start caption starts the stream and
 * returns the stop caption, and the other way round, so a test passes the returned text into the
 * next click as the real button would. The fake host supplies the client and the tracks, and each
 * test sets just the tracks it needs.
 */
#include "demo/core/direct_streaming_controller.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/demo/fake_window_host.h"
#include "tests/demo/mock_client.h"
#include "tests/demo/mock_tracks.h"

namespace zvdemo_test {
namespace {

using ::testing::A;
using ::testing::NiceMock;
using ::testing::SaveArg;
using zelvo::ZVDirectLiveStreamingConfig;
using zvdemo::DirectStreamingController;

class DirectStreamingControllerTest : public ::testing::Test {
 protected:
  // The controller is built before the body sets client_ptr, so it has to ask the host for the
  // client at the time of a click.
  DirectStreamingControllerTest()
      : controller_(&host_, "rtmp://ingest.test/sdk-live/window-forward") {
    host_.client_ptr = &client_;
  }

  FakeWindowHost host_;
  NiceMock<MockClient> client_;
  NiceMock<MockCameraTrack> camera_;
  NiceMock<MockMicrophoneTrack> microphone_;
  DirectStreamingController controller_;
};

TEST_F(DirectStreamingControllerTest, ClicksStartAndStopTheCameraStream) {
  host_.camera = &camera_;
  ZVDirectLiveStreamingConfig started;
  EXPECT_CALL(client_,
              StartLiveStreaming(A<const ZVDirectLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&started));
  const std::string caption = controller_.OnClick("单流转推");
  EXPECT_EQ(caption, "停止单流转推");
  EXPECT_EQ(started.stream_id, "window-forward");
  EXPECT_EQ(started.publish_url, "rtmp://ingest.test/sdk-live/window-forward");
  // The cast turns the mock's address into the base pointer type of the field, so that both sides
  // name the same base object.
  EXPECT_EQ(started.video_track,
            static_cast<zelvo::ZVLocalVideoTrack*>(&camera_));
  // Without a microphone the stream still starts, with a null audio track.
  EXPECT_EQ(started.audio_track, nullptr);

  ZVDirectLiveStreamingConfig stopped;
  EXPECT_CALL(client_,
              StopLiveStreaming(A<const ZVDirectLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&stopped));
  // Passing on the returned caption makes this the second click, which stops. The stop carries the
  // stream id and the camera again, not an empty configuration.
  EXPECT_EQ(controller_.OnClick(caption), "单流转推");
  EXPECT_EQ(stopped.stream_id, "window-forward");
  EXPECT_EQ(stopped.video_track,
            static_cast<zelvo::ZVLocalVideoTrack*>(&camera_));
}

TEST_F(DirectStreamingControllerTest, TheMicrophoneGoesAlongWhenItExists) {
  host_.microphone = &microphone_;
  ZVDirectLiveStreamingConfig started;
  EXPECT_CALL(client_,
              StartLiveStreaming(A<const ZVDirectLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&started));
  controller_.OnClick("单流转推");
  EXPECT_EQ(started.audio_track,
            static_cast<zelvo::ZVLocalAudioTrack*>(&microphone_));
  // The reverse of the camera case: the microphone alone is enough to start, and the video track
  // stays null.
  EXPECT_EQ(started.video_track, nullptr);
}

TEST_F(DirectStreamingControllerTest, WithoutAClientOnlyTheCaptionChanges) {
  // Undoes what the fixture set. The caption must change in both directions even though there is
  // no client to call.
  host_.client_ptr = nullptr;
  EXPECT_EQ(controller_.OnClick("单流转推"), "停止单流转推");
  EXPECT_EQ(controller_.OnClick("停止单流转推"), "单流转推");
}

}  // namespace
}  // namespace zvdemo_test
