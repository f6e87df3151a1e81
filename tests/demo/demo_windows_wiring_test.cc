// The main dialog's window and effect controls, wired by DemoWindows, on a
// private X display: a click on a control reaches the client or track.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "demo/core/merge_controller.h"
#include "demo/ui/demo_windows.h"
#include "demo/ui/log_view.h"
#include "demo/ui/merge_dialog.h"
#include "demo/ui/message_dialog.h"
#include "demo/ui/stats_dialog.h"
#include "demo/ui/stats_window_controller.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/demo/fake_window_host.h"
#include "tests/demo/mock_client.h"
#include "tests/demo/mock_tracks.h"

namespace zvdemo_test {
namespace {

using ::testing::_;
using ::testing::A;
using ::testing::NiceMock;
using ::testing::SaveArg;
using zelvo::ZVDirectLiveStreamingConfig;
using zelvo::ZVTranscodingLiveStreamingConfig;
using zelvo::ZVTranscodingLiveStreamingTrack;

// The main dialog's controls that DemoWindows wires, by id.
class FakeMainDialog : public QWidget {
 public:
  // Every control has the dialog as its Qt parent, which deletes it, so controls_ only borrows the
  // pointers.
  FakeMainDialog() {
    for (int id : {1028, 1032, 1034, 1037, 1044, 1048, 1052, 1060, 1062})
      Add(id, new QCheckBox(this));
    for (int id : {1005, 1049})
      Add(id, new QPushButton(this));
    // These two need their starting captions, because a click swaps the text: 1006 is expected to
    // read "关闭SEI" after one click, and 1051 to come back to "单流转推" after two.
    Add(1006, new QPushButton(QString::fromUtf8("开启SEI"), this));
    Add(1051, new QPushButton(QString::fromUtf8("单流转推"), this));
    // The items stand in steps of 90 degrees, so an index times 90 is the rotation: index 1 must
    // arrive as 90 and index 3 as 270.
    for (int id : {1027, 1030}) {
      auto* box = new QComboBox(this);
      box->addItems({"0", "90", "180", "270"});
      Add(id, box);
    }
    // Here the index itself is the expected fill mode: choosing entry 2 of box 1043 must arrive at
    // the host as 2.
    for (int id : {1042, 1043}) {
      auto* box = new QComboBox(this);
      box->addItems({"ASPECT_FIT", "ASPECT_FILL", "SCALE_FIT"});
      Add(id, box);
    }
    auto* source = new QComboBox(this);
    source->addItems({"camera", "video external", "screen"});
    Add(1061, source);
    for (int id = 1053; id <= 1058; ++id)
      Add(id, new QLineEdit(this));
    setGeometry(300, 100, 400, 300);
  }

  // Uses find, as operator[] would insert a null entry for an unknown id and does not compile in a
  // const method.
  QWidget* Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
  }
  template <typename T>
  T* Get(int id) const {
    // The cast gives null both for an unknown id and for a control of another type. The tests use
    // the result without a check, so a new control must be added above with the type they ask for.
    return qobject_cast<T*>(Control(id));
  }

 private:
  void Add(int id, QWidget* control) { controls_[id] = control; }
  std::map<int, QWidget*> controls_;
};

zelvo::ZVCustomMessage Message(const std::string& sender,
                               const std::string& content) {
  zelvo::ZVCustomMessage message;
  message.user_id = sender;
  message.content = content;
  return message;
}

// A user's click: the signal a real click emits, with the new state.
void Click(QAbstractButton* button) {
  // click() flips a check box and emits clicked, which setChecked() does not; it does nothing on a
  // disabled button.
  button->click();
}

// Qt emits activated only for a choice by the user, so setCurrentIndex alone would not reach a
// slot on that signal. The index is set first, so that a slot that reads the box sees the new
// choice.
void Select(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

class DemoWindowsTest : public ::testing::Test {
 protected:
  // The client and the camera are in the host before DemoWindows is built. The lookup function
  // captures the fixture and resolves ids through main_, so both must outlive windows_.
  DemoWindowsTest() {
    host_.client_ptr = &client_;
    host_.camera = &camera_;
    main_.show();
    windows_ = std::make_unique<zvdemo::DemoWindows>(
        &host_, &main_, [this](int id) { return main_.Control(id); });
  }

  // The order of the members matters: windows_ comes last and so is destroyed first, while the
  // host, the client and the dialog it points to still exist.
  FakeWindowHost host_;
  NiceMock<MockClient> client_;
  NiceMock<MockCameraTrack> camera_{"cam-1"};
  FakeMainDialog main_;
  std::unique_ptr<zvdemo::DemoWindows> windows_;
};

TEST_F(DemoWindowsTest, MergeCheckStartsAndStopsTheMergedStream) {
  ZVTranscodingLiveStreamingConfig started;
  std::list<ZVTranscodingLiveStreamingTrack> layout;
  // StartLiveStreaming is overloaded for direct and transcoded streams; the typed matcher A<>
  // picks the overload, where a plain _ would be ambiguous.
  EXPECT_CALL(client_,
              StartLiveStreaming(A<const ZVTranscodingLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&started));
  EXPECT_CALL(client_, SetTranscodingLiveStreamingTracks("room1_merge", _))
      .WillOnce(SaveArg<1>(&layout));
  // setChecked emits no clicked signal, so the stretch mode 2 expected below has to come from the
  // state of the box or its toggled signal.
  main_.Get<QCheckBox>(1032)->setChecked(true);
  Click(main_.Get<QCheckBox>(1028));
  EXPECT_EQ(started.stream_id, "room1_merge");
  // The host has a camera but no microphone, and the room has no remote users, so the camera is
  // the single entry.
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout.front().stretch_mode, 2);

  EXPECT_CALL(client_,
              StopLiveStreaming(A<const ZVTranscodingLiveStreamingConfig&>()));
  Click(main_.Get<QCheckBox>(1028));
  EXPECT_FALSE(windows_->merge()->merging());
}

TEST_F(DemoWindowsTest, MergeSettingsDialogEditsTheSettingsOfTheNextStart) {
  Click(main_.Get<QPushButton>(1049));
  zvdemo::MergeDialog* dialog = windows_->merge_dialog();
  ASSERT_NE(dialog, nullptr);
  // The dialog blocks the other windows, yet the click above has already returned, so it must be
  // opened without a nested event loop; with exec() the test would hang there.
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  dialog->edit(zvdemo::MergeSettingsForm::kWidth)->setText("640");
  Click(dialog->findChild<QPushButton*>("c1026"));
  EXPECT_EQ(windows_->merge()->config().width, 640);
  // The settings are stored as soon as the button is clicked, but the dialog may go away only when
  // events run, so this turns the event loop for up to five seconds. The dialog must be gone
  // before 1049 is clicked again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !windows_->merge_dialog(); }, 5000));

  ZVTranscodingLiveStreamingConfig started;
  EXPECT_CALL(client_,
              StartLiveStreaming(A<const ZVTranscodingLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&started));
  Click(main_.Get<QCheckBox>(1028));
  EXPECT_EQ(started.width, 640);

  // While merging, a layout box of the dialog acts at once.
  Click(main_.Get<QPushButton>(1049));
  // The local video box starts out checked, so one click clears it. The running layout must then
  // lose the camera's entry at once, without a press on the dialog's button.
  std::list<ZVTranscodingLiveStreamingTrack> removed;
  EXPECT_CALL(client_, RemoveTranscodingLiveStreamingTracks("room1_merge", _))
      .WillOnce(SaveArg<1>(&removed));
  Click(
      windows_->merge_dialog()->check(zvdemo::MergeSettingsForm::kLocalVideo));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.front().track_id, "cam-1");
}

TEST_F(DemoWindowsTest, DirectStreamingButtonTogglesItsCaptionAndStream) {
  auto* button = main_.Get<QPushButton>(1051);
  ZVDirectLiveStreamingConfig started;
  EXPECT_CALL(client_,
              StartLiveStreaming(A<const ZVDirectLiveStreamingConfig&>()))
      .WillOnce(SaveArg<0>(&started));
  Click(button);
  EXPECT_EQ(button->text(), QString::fromUtf8("停止单流转推"));
  EXPECT_EQ(started.stream_id, "window-forward");
  // rfind with position 0 can match only at the very start, so this is a test for the prefix; any
  // other text gives npos.
  EXPECT_EQ(started.publish_url.rfind("rtmp://", 0), 0u);

  EXPECT_CALL(client_,
              StopLiveStreaming(A<const ZVDirectLiveStreamingConfig&>()));
  Click(button);
  EXPECT_EQ(button->text(), QString::fromUtf8("单流转推"));
}

TEST_F(DemoWindowsTest, ChatWindowSendsAndShowsWithoutActingOnText) {
  // No chat window exists yet, so this message is dropped, not stored; the count of two lines
  // below proves it.
  windows_->OnChatMessage(Message("bob", "lost before the window opens"));
  Click(main_.Get<QPushButton>(1005));
  zvdemo::MessageDialog* chat = windows_->chat_window();
  ASSERT_TRUE(chat && chat->isVisible());
  chat->findChild<QLineEdit*>("c1035")->setText("hello");
  Click(chat->findChild<QPushButton*>("c1005"));
  EXPECT_EQ(host_.sent_chat, std::vector<std::string>{"hello"});

  // A text from another user must only be shown, even if it reads like a command. Times(0) makes
  // the test fail if "kickout" leads to a Leave call.
  EXPECT_CALL(client_, Leave()).Times(0);
  windows_->OnChatMessage(Message("bob", "kickout"));
  // Exactly two lines also means that the log adds no empty line at its end. The checks use
  // endsWith, so they hold whatever stands before the sender's name.
  const QStringList lines = chat->log()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("[alice] hello"));
  EXPECT_TRUE(lines[1].endsWith("[bob] kickout"));
}

TEST_F(DemoWindowsTest, StatsBoxFollowsTheWindowAndLeaveClosesIt) {
  auto* box = main_.Get<QCheckBox>(1062);
  Click(box);
  ASSERT_NE(windows_->stats()->window(), nullptr);
  // The user closes the window: the box follows.
  windows_->stats()->window()->reject();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(windows_->stats()->polling());

  // The box was cleared when the window closed, so this click checks it again and opens a new
  // window. Had the box stayed checked, the click would clear it and no window would be there.
  Click(box);
  ASSERT_NE(windows_->stats()->window(), nullptr);
  windows_->OnBeforeLeave();
  EXPECT_EQ(windows_->stats()->window(), nullptr);
  EXPECT_FALSE(windows_->stats()->polling());
}

TEST_F(DemoWindowsTest, RenderAndEffectControlsReachTracksAndWindows) {
  Select(main_.Get<QComboBox>(1030), 1);
  Select(main_.Get<QComboBox>(1043), 2);
  Click(main_.Get<QCheckBox>(1044));
  using R = FakeWindowHost::RemoteRender;
  // The host records all three calls in one list, so the order of the clicks is checked too. The
  // mirror flag is recorded as 1 for true.
  EXPECT_THAT(host_.remote_renders,
              ::testing::ElementsAre(R{R::kRotation, 90}, R{R::kFillMode, 2},
                                     R{R::kMirror, 1}));

  // The Field matcher looks at the rotation alone, so the other render settings may change without
  // breaking this. Index 3 is 270 degrees.
  EXPECT_CALL(camera_, Play(::testing::Field(
                           &zelvo::ZVVideoRenderSetting::rotation, 270)));
  Select(main_.Get<QComboBox>(1027), 3);

  EXPECT_CALL(camera_, PushImage(::testing::StrEq("pause_publish.jpeg"), 0));
  Click(main_.Get<QCheckBox>(1048));
  EXPECT_CALL(camera_, SetMirror(true));
  Click(main_.Get<QCheckBox>(1060));

  auto* sei = main_.Get<QPushButton>(1006);
  EXPECT_CALL(camera_, SendSEI(_, _, -1));
  Click(sei);
  EXPECT_EQ(sei->text(), QString::fromUtf8("关闭SEI"));

  // The ids do not follow the order of StartCrop's arguments: 1053 is the first, 1056 the second,
  // 1054 the third and 1055 the fourth. The text "abc" is not a number and arrives as 0, which
  // gives (10, 0, 320, 240). The fields are filled before the box is clicked, since the click
  // starts the crop.
  main_.Get<QLineEdit>(1053)->setText("10");
  main_.Get<QLineEdit>(1056)->setText("abc");
  main_.Get<QLineEdit>(1054)->setText("320");
  main_.Get<QLineEdit>(1055)->setText("240");
  EXPECT_CALL(camera_, StartCrop(10, 0, 320, 240));
  Click(main_.Get<QCheckBox>(1034));
  main_.Get<QLineEdit>(1057)->setText("640");
  main_.Get<QLineEdit>(1058)->setText("360");
  EXPECT_CALL(camera_, StartScale(640, 360));
  Click(main_.Get<QCheckBox>(1052));
}

TEST_F(DemoWindowsTest, LeaveForgetsTheRemoteLayout) {
  NiceMock<MockRemoteVideoTrack> video("bob-v", "bob");
  // Bob has no audio track and one video track, so the start below remembers one remote entry. The
  // camera is in the layout that is sent, but remote_layout() does not count it.
  client_.remote_users = {{"bob", "", {}, {&video}}};
  Click(main_.Get<QCheckBox>(1028));
  EXPECT_EQ(windows_->merge()->remote_layout().size(), 1u);
  windows_->OnAfterLeave();
  EXPECT_TRUE(windows_->merge()->remote_layout().empty());
}

}  // namespace
}  // namespace zvdemo_test
