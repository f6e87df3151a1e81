// The headless second client against the fake library.
#include "demo/peer/demo_peer.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "demo/core/media_files.h"
#include "demo/core/task_loop.h"
#include "gtest/gtest.h"
#include "tests/demo/demo_fakes.h"

namespace zvdemo {
namespace test {
namespace {

// Drives a DemoPeer over a fake library and a task loop that the tests pump themselves, so work
// posted by a callback runs when the loop is next run. The fixture gives the peer a fresh media
// folder and a temporary file that takes its printed lines. The tests play the library's part
// through the listener the fake has recorded, then compare the fake's records and the whole
// printed text.
constexpr auto kWait = std::chrono::seconds(10);

class DemoPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/zvdemo_peer_XXXXXX";
    dir_ = mkdtemp(folder);
    ASSERT_TRUE(EnsureMediaFiles(dir_));
    out_ = tmpfile();
    DemoPeer::Options options;
    options.room = "room1";
    options.user = "peer";
    options.media_dir = dir_;
    options.app_server = "127.0.0.1:18443";
    peer_ = std::make_unique<DemoPeer>(&sdk_, &loop_, out_, options);
  }
  void TearDown() override {
    // The peer was given out_, so it goes before the file is closed.
    peer_.reset();
    fclose(out_);
    for (const char* name : {kYuvFileName, kPcmFileName, kPictureFileName})
      unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  std::string Output() {
    // The same stream is written and read, so it is flushed and rewound first. A line longer than
    // 511 characters comes in pieces that join up again.
    fflush(out_);
    rewind(out_);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), out_))
      text += buffer;
    return text;
  }

  std::string dir_;
  FakeSdk sdk_;
  TaskLoop loop_;
  FILE* out_ = nullptr;
  std::unique_ptr<DemoPeer> peer_;
};

TEST_F(DemoPeerTest, JoinsPublishesFeedsAndReportsMessages) {
  ASSERT_TRUE(peer_->Start());
  ASSERT_EQ(sdk_.client->joins, std::vector<std::string>{"room-token"});
  EXPECT_EQ(sdk_.last_token_host, "127.0.0.1:18443");

  sdk_.client_listener->OnConnectionStateChanged(
      zelvo::ZVConnectionState::kConnected, nullptr);
  loop_.RunUntilIdle();
  ASSERT_EQ(sdk_.client->publishes.size(), 1u);
  EXPECT_EQ(sdk_.client->publishes[0],
            (std::vector<std::string>{"external_video", "external_audio"}));

  FakeCustomVideoTrack* video = sdk_.custom_video();
  FakeCustomAudioTrack* audio = sdk_.custom_audio();
  ASSERT_TRUE(video && audio);
  static_cast<zelvo::ZVPublishResultCallback*>(peer_.get())->OnPublished();
  ASSERT_TRUE(loop_.RunUntil(
      [&] { return video->pushes >= 2 && audio->pushes >= 2; }, kWait));

  zelvo::ZVCustomMessage message;
  message.user_id = "you";
  message.content = "hello there";
  sdk_.client_listener->OnMessageReceived(message);
  loop_.RunUntilIdle();

  // Dropping the start-up calls leaves the order of the shutdown alone to compare: the room is
  // left first, and the library is shut down after the tracks and the client are gone.
  sdk_.calls.clear();
  peer_->Stop();
  EXPECT_EQ(video->pushes_after_destroy, 0);
  EXPECT_EQ(audio->pushes_after_destroy, 0);
  EXPECT_EQ(sdk_.calls,
            (std::vector<std::string>{"Leave", "Destroy external_video",
                                      "Destroy external_audio", "DestroyClient",
                                      "DeInit"}));
  EXPECT_EQ(Output(),
            "peer: joined\npeer: published\npeer: message you hello there\n"
            "peer: left\n");
}

TEST_F(DemoPeerTest, ARefusedTokenRequestIsReported) {
  sdk_.token_result = -1;
  EXPECT_FALSE(peer_->Start());
  EXPECT_TRUE(sdk_.client->joins.empty());
  EXPECT_EQ(Output(), "peer: error room token -1\n");
}

}  // namespace
}  // namespace test
}  // namespace zvdemo
