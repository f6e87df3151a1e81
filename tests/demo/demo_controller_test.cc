// The demo's main-dialog logic against fakes of the library and the window.
#include "demo/core/demo_controller.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "demo/core/demo_texts.h"
#include "demo/core/media_files.h"
#include "demo/core/render_layout.h"
#include "demo/core/task_loop.h"
#include "gtest/gtest.h"
#include "tests/demo/demo_fakes.h"

namespace zvdemo {
namespace test {
namespace {

using State = zelvo::ZVConnectionState;
using Reason = zelvo::ZVConnectionDisconnectedInfo;
using TrackKind = DemoController::TrackKind;

// Upper limit for waits on work that other threads finish. RunUntil is given a condition as well,
// so a passing test normally goes on much sooner.
constexpr auto kWait = std::chrono::seconds(10);

// Reads in binary mode so that a test can compare the bytes exactly, including a missing final
// newline. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Notes the hooks in the order the controller calls them, so that a test can compare the whole
// sequence, and keeps chat messages apart from it.
class RecordingExtension : public DemoExtension {
 public:
  std::vector<std::string> events;
  std::vector<zelvo::ZVCustomMessage> messages;
  void OnRoomEntered() override { events.push_back("entered"); }
  void OnBeforeLeave() override { events.push_back("before leave"); }
  void OnAfterLeave() override { events.push_back("after leave"); }
  void OnShutdown() override { events.push_back("shutdown"); }
  void OnChatMessage(const zelvo::ZVCustomMessage& message) override {
    messages.push_back(message);
  }
};

// Runs a DemoController against a fake SDK, a fake window and a task loop that the test drives by
// hand. The test's thread plays the UI thread: what a listener call posts takes effect only when
// the test runs loop_. The media files are shared by the whole suite, while the config file, the
// fakes and the controller are new for each test.
class DemoControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/zvdemo_test_XXXXXX";
    media_dir_ = new std::string(mkdtemp(folder));
    ASSERT_TRUE(EnsureMediaFiles(*media_dir_));
  }
  static void TearDownTestSuite() {
    for (const char* name : {kYuvFileName, kPcmFileName, kPictureFileName})
      unlink((*media_dir_ + "/" + name).c_str());
    // rmdir removes only an empty folder. The media files go just above, and each test's TearDown
    // has already unlinked its config file.
    rmdir(media_dir_->c_str());
    delete media_dir_;
  }

  void SetUp() override {
    // The test's own name is part of the path, so no test reads a login that another one saved.
    // The unlink also clears a leftover, which makes every test begin without a config file.
    config_path_ =
        *media_dir_ + "/config-" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    unlink(config_path_.c_str());
    options_.config_path = config_path_;
    options_.media_dir = *media_dir_;
    options_.app_server = "127.0.0.1:18443";
    sdk_.cameras = {
        {"/dev/video0", "Front", {{640, 360, 30, 1}, {1280, 720, 30, 1}}}};
    sdk_.screens = {{"0", "Screen 0", 1}, {"77", "Editor", 0}};
    // The second device carries the true flag on purpose: a controller that simply took index 0
    // would fail the check for recording device 1.
    sdk_.recording_devices = {{"mic0", "Mic 0", false},
                              {"mic1", "Mic 1", true}};
    sdk_.playback_devices = {{"spk0", "Speaker 0", true}};
    view_.texts[kButtonLogin] = texts::kLogin;
    Make();
  }

  void TearDown() override {
    // Some tests have already called Shutdown themselves, so a second call has to be harmless.
    controller_->Shutdown();
    controller_.reset();
    unlink(config_path_.c_str());
  }

  void Make() {
    controller_ =
        std::make_unique<DemoController>(&sdk_, &view_, &loop_, options_);
    // Added before any test calls Start, so the extension sees the session from its beginning.
    controller_->AddExtension(&extension_);
  }

  // Starts, logs in as "alice" in "room1" and reaches CONNECTED.
  void StartAndConnect() {
    controller_->Start();
    view_.texts[kEditRoomName] = "room1";
    view_.texts[kEditUserId] = "alice";
    controller_->OnLoginButton();
    // The token request runs on another thread and its answer comes back through the loop.
    // CONNECTED may be reported only after the join that follows, as the real order would be.
    ASSERT_TRUE(
        loop_.RunUntil([&] { return !sdk_.client->joins.empty(); }, kWait));
    Connect(State::kConnected);
  }

  // Delivers any connection state, not just a connected one. The listener call only posts, so the
  // loop is drained here and callers can check the effects as soon as this returns.
  void Connect(State state,
               const zelvo::ZVConnectionDisconnectedInfo* info = nullptr) {
    sdk_.client_listener->OnConnectionStateChanged(state, info);
    loop_.RunUntilIdle();
  }

  void Disconnect(int reason, int code = 0) {
    // A local is enough, because Connect drains the loop before it returns. The message "refused"
    // turns up again in the text that the refused-join test expects.
    zelvo::ZVConnectionDisconnectedInfo info;
    info.reason = reason;
    info.error_code = code;
    info.error_message = "refused";
    Connect(State::kDisconnected, &info);
  }

  // A remote user "bob" with one video and one audio track.
  void AddRemoteUser() {
    // The tracks are fixture members, so the pointers stored in the user list stay valid for the
    // whole test. The list itself belongs to the fake client, so a test must have started the
    // controller before calling this.
    remote_video_.track_id = "v1";
    remote_video_.user_id = "bob";
    remote_video_.tag = "external_video";
    remote_audio_.track_id = "a1";
    remote_audio_.user_id = "bob";
    zelvo::ZVRemoteUser bob;
    bob.user_id = "bob";
    bob.video_tracks = {&remote_video_};
    bob.audio_tracks = {&remote_audio_};
    sdk_.client->remote_users = {bob};
  }

  static std::string* media_dir_;
  std::string config_path_;
  DemoController::Options options_;
  FakeSdk sdk_;
  FakeView view_;
  TaskLoop loop_;
  RecordingExtension extension_;
  FakeRemoteVideoTrack remote_video_;
  FakeRemoteAudioTrack remote_audio_;
  // Declared after the fakes and the loop it points to, so it would be destroyed before them even
  // without the explicit reset in TearDown.
  std::unique_ptr<DemoController> controller_;
};

std::string* DemoControllerTest::media_dir_ = nullptr;

TEST_F(DemoControllerTest, StartFillsTheControlsAndChoosesDefaultDevices) {
  controller_->Start();
  EXPECT_EQ(view_.texts[kEditAppId], "zvdemoapp");  // no config file
  EXPECT_EQ(sdk_.init_setting.transport_policy, zelvo::kForceUDP);
  EXPECT_TRUE(sdk_.init_setting.aec3_enabled);
  ASSERT_NE(sdk_.client, nullptr);
  EXPECT_EQ(sdk_.client->live_listener, controller_.get());
  EXPECT_EQ(view_.items[kComboCamera], std::vector<std::string>{"Front"});
  EXPECT_EQ(view_.items[kComboScreen],
            (std::vector<std::string>{"Screen 0", "Editor"}));
  // SetUp flags "mic1", at index 1, as the default device.
  EXPECT_EQ(sdk_.recording_device, 1);            // the default one...
  EXPECT_EQ(view_.selected[kComboRecording], 0);  // ...though 0 shows
  EXPECT_EQ(view_.items[kComboProfile],
            (std::vector<std::string>{"HIGH", "MEDIUM", "LOW"}));
  EXPECT_EQ(view_.texts[kButtonMultiProfile], texts::kMultiProfileOn);
  EXPECT_FALSE(view_.IsEnabled(kButtonDirectStreaming));
  // The log file has to be set before any other recorded SDK call, so that the log covers the
  // engine's start too.
  EXPECT_EQ(sdk_.calls[0], "SetLogFile rtc_log/rtc.log");
}

TEST_F(DemoControllerTest, ConfigFileRoundTripsAndChoosesTheTransport) {
  struct Case {
    std::string content;
    std::string app, room, user;
    bool tcp;
  };
  // At 128 characters a line counts as a failed read. As the second line it blanks all three
  // edits; as the first line it leaves the built-in app ID in place. The TCP cases show that the
  // fourth line is matched by case and need not be exactly "tcp": "tcpish" counts, "TCP" does not.
  const std::string long_line(128, 'x');
  const Case cases[] = {
      {"app\nroom\nuser", "app", "room", "user", false},
      {"app\nroom\nuser\ntcp", "app", "room", "user", true},
      {"app\nroom\nuser\ntcpish", "app", "room", "user", true},
      {"app\nroom\nuser\nTCP", "app", "room", "user", false},
      {"app", "", "", "", false},  // second read fails: nothing set
      {"app\n" + long_line + "\nuser", "", "", "", false},
      {long_line, "zvdemoapp", "", "", false},  // as if there were no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 30));
    { std::ofstream(config_path_, std::ios::trunc) << c.content; }
    // The config file is read during Start, so each case needs a fresh controller. The fakes are
    // declared before it and therefore outlive it.
    FakeSdk sdk;
    FakeView view;
    TaskLoop loop;
    DemoController controller(&sdk, &view, &loop, options_);
    controller.Start();
    EXPECT_EQ(view.Text(kEditAppId), c.app);
    EXPECT_EQ(view.Text(kEditRoomName), c.room);
    EXPECT_EQ(view.Text(kEditUserId), c.user);
    EXPECT_EQ(view.IsChecked(kCheckTcp), c.tcp);
    EXPECT_EQ(sdk.init_setting.transport_policy,
              c.tcp ? zelvo::kForceTCP : zelvo::kForceUDP);
    controller.Shutdown();
  }
  // Logging in writes exactly three lines (four with TCP) without a final
  // newline, and reads back to the same edits.
  controller_->Start();
  // The last case left an overlong first line in the file, so Start has filled in defaults. All
  // three edits are set here to make the saved text predictable.
  view_.texts[kEditAppId] = "app";
  view_.texts[kEditRoomName] = "room";
  view_.texts[kEditUserId] = "user";
  controller_->OnLoginButton();
  // Checked before the loop runs: the file must already be written when OnLoginButton returns.
  EXPECT_EQ(ReadWhole(config_path_), "app\nroom\nuser");
  // The login also began a token request; this lets it reach its join before the fixture shuts
  // down.
  loop_.RunUntil([&] { return !sdk_.client->joins.empty(); }, kWait);
}

TEST_F(DemoControllerTest, LoginWithoutUserIdAsksForItAndWritesNothing) {
  controller_->Start();
  view_.texts[kButtonLogin] = texts::kLogin;
  // Only the room is filled in. Without a config file the user ID edit is still empty, and that
  // alone must stop the login before anything is saved or requested.
  view_.texts[kEditRoomName] = "room1";
  controller_->OnLoginButton();
  EXPECT_EQ(view_.notices, std::vector<std::string>{texts::kNeedRoomAndUser});
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLogin);
  EXPECT_EQ(access(config_path_.c_str(), F_OK), -1);
  EXPECT_EQ(sdk_.token_requests(), 0);
}

// The token request may take its whole time-out: the UI thread goes on.
TEST_F(DemoControllerTest, TokenRequestRunsOffTheUiThreadThenJoins) {
  controller_->Start();
  view_.texts[kButtonLogin] = texts::kLogin;
  view_.texts[kEditRoomName] = "room1";
  view_.texts[kEditUserId] = "alice";
  // With the gate closed the fake holds the request, which freezes the login halfway and lets the
  // state in between be checked without racing the worker.
  sdk_.CloseTokenGate();
  controller_->OnLoginButton();  // returns although the request waits
  // The login begins on another thread, so wait until the request has really reached the fake
  // before looking at the window.
  ASSERT_TRUE(sdk_.WaitTokenRequests(1));
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLoggingIn);
  EXPECT_FALSE(view_.IsEnabled(kButtonLogin));
  EXPECT_EQ(sdk_.last_token_host, "127.0.0.1:18443");
  // A result of 0 means the loop had nothing to run, so no answer was posted while the request was
  // held.
  EXPECT_EQ(loop_.RunUntilIdle(), 0);
  EXPECT_TRUE(sdk_.client->joins.empty());

  sdk_.OpenTokenGate();
  ASSERT_TRUE(
      loop_.RunUntil([&] { return !sdk_.client->joins.empty(); }, kWait));
  // The token that the request returned is the one passed to the join.
  EXPECT_EQ(sdk_.client->joins[0], "room-token");
  EXPECT_EQ(view_.panes[kPaneEvents], texts::kTokenOk);

  Connect(State::kConnected);
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLeave);
  EXPECT_TRUE(view_.IsEnabled(kButtonLogin));
  EXPECT_TRUE(view_.IsEnabled(kButtonDirectStreaming));
  EXPECT_TRUE(view_.clock_running);
  ASSERT_EQ(view_.user_rows.size(), 1u);
  EXPECT_EQ(view_.user_rows[0].first, "alice");
  EXPECT_TRUE(controller_->in_room());
  EXPECT_EQ(extension_.events, std::vector<std::string>{"entered"});
}

// Leaving while the token request still waits, then logging in again, does
// not wait for the abandoned request; its late answer is ignored.
TEST_F(DemoControllerTest, AnAbandonedTokenRequestHoldsNothingUp) {
  controller_->Start();
  view_.texts[kEditRoomName] = "room1";
  view_.texts[kEditUserId] = "alice";
  sdk_.CloseTokenGate();
  controller_->OnLoginButton();
  ASSERT_TRUE(sdk_.WaitTokenRequests(1));
  controller_->OnLoginButton();  // "登录中": the leave path
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLogin);
  controller_->OnLoginButton();  // returns although the first still waits
  // Both requests must be waiting before the gate opens. Otherwise the first might never compete
  // with the second, and dropping its answer would not be tested.
  ASSERT_TRUE(sdk_.WaitTokenRequests(2));
  sdk_.OpenTokenGate();
  ASSERT_TRUE(
      loop_.RunUntil([&] { return !sdk_.client->joins.empty(); }, kWait));
  // Drain the loop before counting, so that an answer already posted by the first request would
  // show up as a second join.
  loop_.RunUntilIdle();
  EXPECT_EQ(sdk_.client->joins.size(), 1u);  // the first answer was dropped
}

TEST_F(DemoControllerTest, FailedTokenRequestIsRetriedAfterItsDelay) {
  sdk_.token_result = -3;
  controller_->Start();
  view_.texts[kButtonLogin] = texts::kLogin;
  view_.texts[kEditRoomName] = "room1";
  view_.texts[kEditUserId] = "alice";
  controller_->OnLoginButton();
  // This cannot be true too early, because pressing the button changes its text to the logging-in
  // label at once.
  ASSERT_TRUE(loop_.RunUntil(
      [&] { return view_.texts[kButtonLogin] == texts::kLogin; }, kWait));
  EXPECT_EQ(view_.panes[kPaneEvents], texts::Format(texts::kTokenFailed, -3));
  EXPECT_TRUE(view_.IsEnabled(kButtonLogin));
  // Still one request: the retry must wait for its delay and not follow the failure directly.
  EXPECT_EQ(sdk_.token_requests(), 1);

  // The result is changed before time moves on, so the retry is the request that succeeds.
  // Advancing the loop's time by the configured delay spares the test a real wait.
  sdk_.token_result = 0;
  loop_.AdvanceTime(std::chrono::milliseconds(options_.relogin_delay_ms));
  ASSERT_TRUE(
      loop_.RunUntil([&] { return !sdk_.client->joins.empty(); }, kWait));
  EXPECT_EQ(sdk_.token_requests(), 2);
}

TEST_F(DemoControllerTest, RefusedJoinGivesTheLoginButtonBack) {
  StartAndConnect();
  controller_->OnLoginButton();  // leave
  view_.texts[kButtonLogin] = texts::kLogin;
  controller_->OnLoginButton();  // log in again, this time refused
  // The fake keeps the join from StartAndConnect, so the new one is the second. Waiting for a
  // non-empty list would succeed at once and prove nothing.
  ASSERT_TRUE(
      loop_.RunUntil([&] { return sdk_.client->joins.size() == 2; }, kWait));
  EXPECT_FALSE(view_.IsEnabled(kButtonLogin));
  Disconnect(Reason::kJoinRefused, 10006);
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLogin);
  EXPECT_TRUE(view_.IsEnabled(kButtonLogin));
  EXPECT_EQ(view_.panes[kPaneEvents],
            texts::Format(texts::kJoinFailed, 10006, std::string("refused")));
}

TEST_F(DemoControllerTest, ConnectedPublishesTheSelectedSourcesAndFeedsThem) {
  StartAndConnect();
  EXPECT_TRUE(sdk_.client->publishes.empty());  // nothing was ticked
  // Ticked while reconnecting: RECONNECTED creates and publishes them.
  Connect(State::kReconnecting);
  view_.checked[kCheckCamera] = true;
  view_.checked[kCheckCustomVideo] = true;
  view_.checked[kCheckCustomAudio] = true;
  Connect(State::kReconnected);
  // One publish call has to carry all three tracks, not one call per track.
  ASSERT_EQ(sdk_.client->publishes.size(), 1u);
  EXPECT_EQ(
      sdk_.client->publishes[0],
      (std::vector<std::string>{"camera", "external_video", "external_audio"}));
  FakeCameraTrack* camera = sdk_.camera();
  ASSERT_NE(camera, nullptr);
  // SetUp offers 640x360 and 1280x720 for this camera, and the larger one is expected for both
  // capture and encoding.
  EXPECT_EQ(camera->config.capture_config.width, 1280);
  EXPECT_EQ(camera->config.encoder_config.height, 720);
  EXPECT_EQ(camera->config.encoder_config.bitrate, 2000);
  EXPECT_EQ(camera->config.id, "/dev/video0");
  ASSERT_EQ(camera->plays.size(), 1u);
  EXPECT_EQ(camera->plays[0].window, zelvo::ZVWindowHandle{kPreviewCamera});
  EXPECT_EQ(camera->plays[0].fill_mode, 1);
  FakeCustomVideoTrack* video = sdk_.custom_video();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->config.encoder_config.width, 426);
  EXPECT_EQ(video->config.encoder_config.bitrate, 300);
  FakeCustomAudioTrack* audio = sdk_.custom_audio();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->config.audio_quality.sample_rate, 44100);

  // Nothing is pushed before the publish succeeds.
  EXPECT_EQ(video->pushes, 0);
  // The library's success report is what starts the feeders; creating and publishing the tracks is
  // not enough.
  controller_->OnPublished();
  loop_.RunUntilIdle();
  EXPECT_EQ(view_.panes[kPaneEvents], texts::kPublished);
  // Waiting for a second push on each track shows that the feeders repeat and do not stop after
  // one buffer. The sizes checked next require whole frames and whole chunks.
  ASSERT_TRUE(loop_.RunUntil(
      [&] { return video->pushes >= 2 && audio->pushes >= 2; }, kWait));
  EXPECT_EQ(video->last_size, kYuvFrameBytes);
  EXPECT_EQ(audio->last_size, kPcmChunkBytes);
}

TEST_F(DemoControllerTest, MicrophoneAndCustomAudioReplaceEachOther) {
  StartAndConnect();
  view_.checked[kCheckCustomAudio] = true;
  controller_->OnTrackCheck(TrackKind::kCustomAudio);
  controller_->OnPublished();
  loop_.RunUntilIdle();
  FakeCustomAudioTrack* audio = sdk_.custom_audio();
  ASSERT_NE(audio, nullptr);
  // At least one push must have happened, so that a live feeder is being replaced. With an idle
  // one the check for pushes after the destroy would pass without testing anything.
  ASSERT_TRUE(loop_.RunUntil([&] { return audio->pushes >= 1; }, kWait));

  // The microphone needs the audio-source slot: the feeder ends before its
  // track is destroyed, so nothing is pushed into a destroyed track.
  view_.checked[kCheckMicrophone] = true;
  controller_->OnTrackCheck(TrackKind::kMicrophone);
  // The fake marks a track as destroyed and leaves it readable, so a late push is counted and does
  // not touch freed memory.
  EXPECT_TRUE(audio->destroyed);
  EXPECT_EQ(audio->pushes_after_destroy, 0);
  EXPECT_NE(sdk_.microphone(), nullptr);
  // The box of the replaced source must be cleared too, so that the window shows what is really
  // published.
  EXPECT_FALSE(view_.checked[kCheckCustomAudio]);
  EXPECT_FALSE(view_.checked[kCheckMuteAudio]);
  EXPECT_EQ(sdk_.client->publishes.back(),
            std::vector<std::string>{"microphone"});
  // The text means "publish microphone".
  EXPECT_EQ(view_.panes[kPaneEvents], "发布麦克风");
}

TEST_F(DemoControllerTest, UncheckingAPublishedSourceUnpublishesIt) {
  StartAndConnect();
  view_.checked[kCheckCamera] = true;
  controller_->OnTrackCheck(TrackKind::kCamera);
  ASSERT_EQ(controller_->local_tracks().size(), 1u);
  view_.checked[kCheckCamera] = false;
  controller_->OnTrackCheck(TrackKind::kCamera);
  EXPECT_EQ(sdk_.client->unpublishes.back(),
            std::vector<std::string>{"camera"});
  EXPECT_EQ(view_.panes[kPaneEvents], "取消发布摄像头");
  EXPECT_TRUE(controller_->local_tracks().empty());
  EXPECT_NE(sdk_.camera(), nullptr);  // unpublished, not destroyed

  // A second tick replaces the track that is still there.
  FakeCameraTrack* first = sdk_.camera();
  view_.checked[kCheckCamera] = true;
  controller_->OnTrackCheck(TrackKind::kCamera);
  EXPECT_TRUE(first->destroyed);
  // The first track was noted before the second tick, because camera() reports the newer one from
  // then on.
  EXPECT_NE(sdk_.camera(), first);
}

TEST_F(DemoControllerTest, CameraWithoutDevicesShowsANotice) {
  // Start fills the camera list, so the devices have to be gone before it runs.
  sdk_.cameras.clear();
  StartAndConnect();
  view_.checked[kCheckCamera] = true;
  controller_->OnTrackCheck(TrackKind::kCamera);
  EXPECT_EQ(view_.notices, std::vector<std::string>{texts::kNoCamera});
  EXPECT_EQ(sdk_.camera(), nullptr);
}

// Any member can send the text "kickout"; only the server's kick-out ends
// the session.
TEST_F(DemoControllerTest, KickOutComesFromTheServerNotFromChatText) {
  StartAndConnect();
  zelvo::ZVCustomMessage message;
  message.user_id = "mallory";
  message.content = "kickout";
  controller_->OnMessageReceived(message);
  loop_.RunUntilIdle();
  EXPECT_EQ(sdk_.client->leaves, 0);
  EXPECT_TRUE(controller_->in_room());
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLeave);
  // The text is not swallowed either: it reaches the extension like any other chat message.
  ASSERT_EQ(extension_.messages.size(), 1u);
  EXPECT_EQ(extension_.messages[0].content, "kickout");

  // The same session now gets the server's own reason, and only this one causes a leave, clears
  // the user list and stops the clock.
  Disconnect(Reason::kKickedOut);
  EXPECT_EQ(sdk_.client->leaves, 1);
  EXPECT_EQ(view_.texts[kButtonLogin], texts::kLogin);
  EXPECT_EQ(view_.panes[kPaneEvents], texts::kNotInRoom);
  EXPECT_TRUE(view_.user_rows.empty());
  EXPECT_FALSE(view_.clock_running);
  // The two leave hooks must each run once and in this order, after the "entered" from the
  // connect.
  EXPECT_EQ(extension_.events, (std::vector<std::string>{
                                   "entered", "before leave", "after leave"}));
}

TEST_F(DemoControllerTest, KickButtonSendsTheKickMessageToOthersOnly) {
  StartAndConnect();
  view_.selected_user = "";
  controller_->OnKickButton();
  view_.selected_user = "alice";
  controller_->OnKickButton();
  view_.selected_user = "Alice";  // case-sensitive: another user
  controller_->OnKickButton();
  // Of the three presses, the one without a selection and the one on the user's own name each give
  // a notice. Only the third sends a message, addressed to that single user.
  EXPECT_EQ(view_.notices, (std::vector<std::string>{texts::kSelectUserToKick,
                                                     texts::kCannotKickSelf}));
  ASSERT_EQ(sdk_.client->messages.size(), 1u);
  EXPECT_EQ(sdk_.client->messages[0].users, std::list<std::string>{"Alice"});
  EXPECT_EQ(sdk_.client->messages[0].content, "kickout");
}

TEST_F(DemoControllerTest, ErrorDisconnectLogsInAgainFromTheUiThread) {
  StartAndConnect();
  Disconnect(Reason::kError);
  EXPECT_EQ(sdk_.client->leaves, 1);
  ASSERT_TRUE(
      loop_.RunUntil([&] { return sdk_.client->joins.size() == 2; }, kWait));
  // The second join asks for a token again and does not reuse the first one.
  EXPECT_EQ(sdk_.token_requests(), 2);
}

// Callbacks only copy and post: a track the callback named is looked up by
// its id when the UI thread gets to it, and skipped when it has gone.
TEST_F(DemoControllerTest, SubscribedTracksGetRenderWindowsByTrackId) {
  StartAndConnect();
  AddRemoteUser();
  std::thread library_thread([&] {
    controller_->OnSubscribed("bob", {&remote_audio_}, {&remote_video_});
  });
  // This thread plays the UI thread and is blocked in join, so a callback that waited for the UI
  // thread would hang here.
  library_thread.join();  // returned without the UI thread running anything
  EXPECT_TRUE(view_.render_windows.empty());
  loop_.RunUntilIdle();
  ASSERT_EQ(view_.render_windows.count("v1"), 1u);
  const FakeView::RenderWindow window = view_.render_windows["v1"];
  // The title joins user ID, track ID and tag with underscores.
  EXPECT_EQ(window.title, "bob_v1_external_video");
  // The window is 320 wide and sits directly left of the dialog, with its top level with the
  // dialog's.
  EXPECT_EQ(window.rect.x, view_.frame.x - 320);
  EXPECT_EQ(window.rect.y, view_.frame.y);
  ASSERT_EQ(remote_video_.plays.size(), 1u);
  EXPECT_EQ(remote_video_.plays[0].window, window.handle);
  EXPECT_EQ(remote_video_.plays[0].fill_mode, 1);

  controller_->SetRemoteRotation(90);
  controller_->SetRemoteFillMode(2);
  // Each setting plays the track once more, so plays[1] comes from the rotation and plays[2] from
  // the fill mode. The second one goes back to rotation 0: the 90 is not carried over.
  EXPECT_EQ(remote_video_.plays[1].rotation, 90);
  EXPECT_EQ(remote_video_.plays[2].rotation, 0);
  EXPECT_EQ(remote_video_.plays[2].fill_mode, 2);

  // Unpublished: the renderer lets go of the window, then it closes.
  controller_->OnUserUnpublished("bob", {&remote_video_, &remote_audio_});
  loop_.RunUntilIdle();
  EXPECT_TRUE(view_.render_windows.empty());
  // A last play with window 0 detaches the renderer.
  EXPECT_EQ(remote_video_.plays.back().window, 0u);

  // Gone before the UI thread runs the subscription: no window, no call.
  const size_t plays = remote_video_.plays.size();
  controller_->OnSubscribed("bob", {}, {&remote_video_});
  // Bob is removed after the callback was posted but before the loop runs it, so the lookup by ID
  // finds nothing.
  sdk_.client->remote_users.clear();
  loop_.RunUntilIdle();
  EXPECT_TRUE(view_.render_windows.empty());
  EXPECT_EQ(remote_video_.plays.size(), plays);
}

TEST_F(DemoControllerTest, RenderWindowsStackLeftOfTheDialog) {
  const WindowRect frame{500, 100, 1000, 700};
  const std::vector<WindowRect> rects = LayoutRenderWindows(frame, 4);
  // The windows are 320x240, so x is 500 - 320 = 180 and y grows by 240: 100, 340, 580. A fourth
  // would start at 820, below the frame's bottom edge at 800, and is expected at the frame's own
  // corner.
  const int expected[][2] = {{180, 100}, {180, 340}, {180, 580}, {500, 100}};
  ASSERT_EQ(rects.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rects[i].x, expected[i][0]) << i;
    EXPECT_EQ(rects[i].y, expected[i][1]) << i;
    EXPECT_EQ(rects[i].width, 320);
    EXPECT_EQ(rects[i].height, 240);
  }
}

TEST_F(DemoControllerTest, SubscribeButtonTogglesAndRemovesWindows) {
  StartAndConnect();
  AddRemoteUser();
  // Only the video track is set as not subscribed, which is why the subscribe call is expected to
  // name "v1" and not "a1".
  remote_video_.subscribed = false;
  view_.texts[kButtonSubscribe] = texts::kSubscribe;
  controller_->OnSubscribeButton();
  EXPECT_EQ(view_.texts[kButtonSubscribe], texts::kUnsubscribe);
  EXPECT_EQ(sdk_.client->subscribes.back(), std::vector<std::string>{"v1"});

  // The test plays the library's part here: it marks the track as subscribed and reports it, so
  // that a window exists for the next press to remove.
  remote_video_.subscribed = true;
  controller_->OnSubscribed("bob", {}, {&remote_video_});
  loop_.RunUntilIdle();
  ASSERT_EQ(view_.render_windows.size(), 1u);
  controller_->OnSubscribeButton();
  EXPECT_EQ(view_.texts[kButtonSubscribe], texts::kSubscribe);
  EXPECT_EQ(sdk_.client->unsubscribes.back(),
            (std::vector<std::string>{"v1", "a1"}));
  // The loop has not run since the press, so the button handler itself must close the windows.
  EXPECT_TRUE(view_.render_windows.empty());
}

TEST_F(DemoControllerTest, UserListFollowsJoinsAndLeaves) {
  StartAndConnect();
  controller_->OnUserJoined("bob", "data");
  controller_->OnUserJoined("BOB", "again");
  loop_.RunUntilIdle();
  // Rows ignore case while the ID list does not. "BOB" therefore takes over the row of "bob" with
  // its new data, but both spellings stay in user_ids.
  ASSERT_EQ(view_.user_rows.size(), 2u);  // alice and one row for bob
  EXPECT_EQ(view_.user_rows[0],
            (std::pair<std::string, std::string>{"BOB", "again"}));
  EXPECT_EQ(controller_->user_ids(),
            (std::list<std::string>{"alice", "bob", "BOB"}));
  view_.selected[kComboRemoteRotation] = 2;
  controller_->OnUserLeft("bob");
  loop_.RunUntilIdle();
  // The row now reads "BOB", yet the leave of "bob" removes it. From the ID list only the exact
  // spelling goes.
  EXPECT_EQ(view_.user_rows.size(), 1u);
  EXPECT_EQ(controller_->user_ids(), (std::list<std::string>{"alice", "BOB"}));
  EXPECT_EQ(view_.panes[kPaneEvents], "bob 离开了房间！");
  // Set to 2 before the leave, so 0 here shows that the rotation choice was reset.
  EXPECT_EQ(view_.selected[kComboRemoteRotation], 0);
}

TEST_F(DemoControllerTest, EventTextsOfTheListeners) {
  StartAndConnect();
  AddRemoteUser();
  struct Case {
    std::function<void()> event;
    std::string text;
  };
  zelvo::ZVLiveStreamingErrorInfo error;
  error.type = 1;
  error.code = 404;
  error.message = "gone";
  // Each case fires one listener call, drains the loop and compares the event pane. The texts must
  // match to the character, so the odd spacing and the trailing blanks are part of what is
  // expected.
  const Case cases[] = {
      {[&] { controller_->OnPublishError(21008, "timeout"); },
       "发布失败, error code: 21008,err: timeout"},
      {[&] { controller_->OnMuteStateChanged("bob", "v1", true); },
       "bob:v1  开启 mute"},
      {[&] {
         controller_->OnVideoProfileChanged("bob", "v1", zelvo::kProfileLow);
       },
       "切换大小流成功,bob : v1 : 0 "},
      {[&] { controller_->OnStarted("s1"); }, "s1  转推成功"},
      {[&] { controller_->OnError("s1", error); },
       "s1 转推失败,1 : 404 : gone "},
      {[&] { controller_->OnCameraError(3, "busy"); },
       "摄像头打开失败: code: 3, msg:busy "},
      {[&] { controller_->OnUserReconnecting("bob"); }, "bob 用户正在重连"},
  };
  for (const Case& c : cases) {
    c.event();
    loop_.RunUntilIdle();
    EXPECT_EQ(view_.panes[kPaneEvents], c.text);
  }
  // The low profile prints as 0 in the event text but is the third entry of HIGH, MEDIUM, LOW, so
  // the value must be mapped to index 2 and not used as the index.
  EXPECT_EQ(view_.selected[kComboProfile], 2);
  controller_->OnVideoProfileChanged("bob", "v1",
                                     static_cast<zelvo::ZVTrackProfile>(3));
  loop_.RunUntilIdle();
  EXPECT_EQ(view_.selected[kComboProfile], 2);  // unchanged for 3

  controller_->OnUserPublished("bob", {&remote_video_});
  loop_.RunUntilIdle();
  // Publishing alone makes the controller the track's info listener; no subscription is needed for
  // it.
  EXPECT_EQ(remote_video_.info_listener, controller_.get());
}

TEST_F(DemoControllerTest, VolumesAndProfilesReachTheTracks) {
  StartAndConnect();
  AddRemoteUser();
  view_.sliders[kSliderPlaybackVolume] = 0;
  controller_->OnVolumeSlider(kSliderPlaybackVolume);
  EXPECT_EQ(remote_audio_.volume, 0.0);
  // Slider positions 0 to 10 stand for volumes 0.0 to 1.0. Both ends are exact in floating point,
  // so they can be compared directly.
  view_.sliders[kSliderPlaybackVolume] = 10;
  controller_->OnVolumeSlider(kSliderPlaybackVolume);
  EXPECT_EQ(remote_audio_.volume, 1.0);

  view_.selected[kComboProfile] = 2;
  controller_->OnProfileSelect();
  EXPECT_TRUE(remote_video_.profiles.empty());  // not multi-profile
  remote_video_.multi_profile = true;
  // An index of -1 means nothing is selected, and the high profile is expected then. The list
  // holds just that one entry, which also confirms that the earlier choice never reached the
  // track.
  view_.selected[kComboProfile] = -1;
  controller_->OnProfileSelect();
  EXPECT_EQ(remote_video_.profiles,
            std::vector<zelvo::ZVTrackProfile>{zelvo::kProfileHigh});

  view_.texts[kButtonMultiProfile] = texts::kMultiProfileOn;
  // Two presses switch the mode on and off again, so the flag and the label must both be back
  // where they began.
  controller_->OnMultiProfileButton();
  controller_->OnMultiProfileButton();
  EXPECT_FALSE(controller_->multi_profile());
  EXPECT_EQ(view_.texts[kButtonMultiProfile], texts::kMultiProfileOn);
}

TEST_F(DemoControllerTest, ShutdownStopsFeedersThenLeavesAndEndsTheEngine) {
  view_.checked[kCheckCustomVideo] = true;
  StartAndConnect();
  view_.checked[kCheckCustomVideo] = true;
  controller_->OnTrackCheck(TrackKind::kCustomVideo);
  controller_->OnPublished();
  loop_.RunUntilIdle();
  FakeCustomVideoTrack* video = sdk_.custom_video();
  ASSERT_NE(video, nullptr);
  // A feeder has to be running when Shutdown begins, or the check that nothing is pushed after the
  // destroy would say little.
  ASSERT_TRUE(loop_.RunUntil([&] { return video->pushes >= 1; }, kWait));
  AddRemoteUser();
  controller_->OnSubscribed("bob", {}, {&remote_video_});
  loop_.RunUntilIdle();

  // Cleared so that the comparison below sees only the calls Shutdown makes. Their order matters:
  // leave the room, destroy the tracks, then the client and the engine last.
  sdk_.calls.clear();
  controller_->Shutdown();
  EXPECT_EQ(sdk_.calls,
            (std::vector<std::string>{"Leave", "Destroy external_video",
                                      "DestroyClient", "DeInit"}));
  EXPECT_EQ(video->pushes_after_destroy, 0);
  EXPECT_EQ(sdk_.live_tracks(), 0);
  EXPECT_TRUE(view_.render_windows.empty());
  EXPECT_EQ(extension_.events.back(), "shutdown");

  // Late callbacks change nothing.
  controller_->OnUserJoined("carol", "");
  loop_.RunUntilIdle();
  // Alice's row is still the only one: "carol" joined after Shutdown and must not be added.
  EXPECT_EQ(view_.user_rows.size(), 1u);
}

// Custom video tracks are not limited, so a second CONNECTED makes a second
// one; the first stays listed, and both are the demo's to destroy.
TEST_F(DemoControllerTest, EveryCustomVideoTrackIsDestroyedAtTheEnd) {
  StartAndConnect();
  // Ticked only after the first CONNECTED, so that one creates no track and the two reconnects
  // account for both.
  view_.checked[kCheckCustomVideo] = true;
  Connect(State::kReconnecting);
  Connect(State::kReconnected);
  FakeCustomVideoTrack* first = sdk_.custom_video();
  Connect(State::kReconnecting);
  Connect(State::kReconnected);
  ASSERT_NE(sdk_.custom_video(), first);
  // custom_video() gives the newest track only, so the list and the live count are what show that
  // the first still exists.
  EXPECT_EQ(controller_->local_tracks().size(), 2u);
  EXPECT_EQ(sdk_.live_tracks(), 2);
  controller_->Shutdown();
  EXPECT_EQ(sdk_.live_tracks(), 0);
}

TEST(DemoRulesTest, CameraCaptureSize) {
  struct Case {
    std::vector<zelvo::ZVCameraCapability> capabilities;
    int width, height;
  };
  // The results fit one rule: a 16:9 size wins over others, even if a 4:3 size comes later
  // (480x270 before 800x600), but 320x180 is too small to count. Without a usable 16:9 size the
  // last entry is taken, as with 320x240, and an empty list gives 0x0.
  const Case cases[] = {
      {{}, 0, 0},
      {{{640, 360, 30, 1}, {1280, 720, 30, 1}}, 1280, 720},
      {{{1280, 720, 30, 1}, {640, 480, 30, 1}}, 1280, 720},
      {{{640, 480, 30, 1}, {320, 240, 30, 1}}, 320, 240},
      {{{480, 270, 30, 1}, {800, 600, 30, 1}}, 480, 270},
      {{{320, 180, 30, 1}, {800, 600, 30, 1}}, 800, 600},
  };
  for (const Case& c : cases) {
    const CaptureSize size = PickCameraCaptureSize(c.capabilities);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST(DemoRulesTest, CallClock) {
  EXPECT_EQ(DemoController::FormatCallClock(0), "连麦时长：00:00:00");
  // The argument is in nanoseconds: 61.5 seconds shows as 00:01:01, so the fraction is cut off and
  // not rounded. Below, 3723 seconds is 3600 + 120 + 3, which gives 01:02:03.
  EXPECT_EQ(DemoController::FormatCallClock(61'500'000'000LL),
            "连麦时长：00:01:01");
  EXPECT_EQ(DemoController::FormatCallClock(3'723'000'000'000LL),
            "连麦时长：01:02:03");
}

}  // namespace
}  // namespace test
}  // namespace zvdemo
