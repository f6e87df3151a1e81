// The demo's secondary windows as widgets, on a private X display.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "demo/ui/log_view.h"
#include "demo/ui/merge_dialog.h"
#include "demo/ui/message_dialog.h"
#include "demo/ui/stats_dialog.h"
#include "demo/ui/stats_window_controller.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/demo/fake_window_host.h"
#include "tests/demo/mock_client.h"

namespace zvdemo_test {
namespace {

using ::testing::NiceMock;
using zvdemo::LogView;
using zvdemo::MergeConfigSink;
using zvdemo::MergeDialog;
using zvdemo::MergeSettingsForm;
using zvdemo::MergeStreamingConfig;

// Exercises the log view, the chat and merge dialogs and the statistics window by clicking and
// typing into real widgets. FakeWindowHost, MockClient and RecordingSink stand in for the rest of
// the demo and record what the windows ask of it. Controls without an accessor are found by object
// name through Child, which reports a missing one as a failure but still returns null. Where a
// step depends on the window being on screen, the test first waits for it to be exposed.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// An empty log gives a list with one empty string, so front() is valid, but emptiness has to be
// checked with LineCount().
QStringList Lines(LogView* log) {
  return log->toPlainText().split('\n');
}

TEST(LogViewTest, CutsLongLinesAndStartsOverAtTheLineLimit) {
  LogView log;
  log.AppendLine(QString(1500, 'x'));
  EXPECT_EQ(Lines(&log).front().size(), LogView::kMaxLineLength);
  // A line cut inside a surrogate pair keeps neither half.
  log.clear();
  // The emoji takes two UTF-16 units, which makes 1024 in all. The limit falls between the two, so
  // the line ends after the 1022 plain characters.
  log.AppendLine(QString(1022, 'y') + QString::fromUtf8("😀"));
  EXPECT_EQ(Lines(&log).front(), QString(1022, 'y'));

  log.clear();
  // The loop writes one line fewer than the limit and the next append fills it. The append after
  // that empties the log first, so its line stands alone.
  for (int i = 1; i < LogView::kMaxLines; ++i)
    log.AppendLine(QString::number(i));
  log.AppendLine("last of the first");
  EXPECT_EQ(log.LineCount(), LogView::kMaxLines);
  log.AppendLine("alone");
  EXPECT_EQ(Lines(&log), QStringList{"alone"});
}

TEST(LogViewTest, ShowsMarkupAsText) {
  LogView log;
  log.AppendLine("<b>bold</b> &amp;");
  EXPECT_EQ(log.toPlainText(), "<b>bold</b> &amp;");
}

class MessageDialogTest : public ::testing::Test {
 protected:
  FakeWindowHost host_;
  QWidget main_;
  // The dialog is given the addresses of the two members above, so it comes last and is destroyed
  // first. A parent widget destroyed earlier would delete its children, and this one is not on the
  // heap.
  zvdemo::MessageDialog dialog_{&host_, &main_};
};

TEST_F(MessageDialogTest, SendsWhatIsTypedAndLogsItUnderTheOwnName) {
  dialog_.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  auto* edit = Child<QLineEdit>(&dialog_, "c1035");
  // Key clicks are meant for plain ASCII, so the Chinese part is set directly. That leaves the
  // cursor at the end, where the typed part is added.
  edit->setText(QString::fromUtf8("你好 "));
  QTest::keyClicks(edit, "bob");
  QTest::mouseClick(Child<QPushButton>(&dialog_, "c1005"), Qt::LeftButton);

  EXPECT_EQ(host_.sent_chat, std::vector<std::string>{"你好 bob"});
  // The line begins with the current time, so the comparison starts at the fixed ".00" that ends
  // it. The name comes from the fake host.
  const QString line = Lines(dialog_.log()).front();
  EXPECT_TRUE(line.endsWith(QString::fromUtf8(".00 [alice] 你好 bob")))
      << line.toStdString();
  // The text stays for another send.
  EXPECT_EQ(edit->text(), QString::fromUtf8("你好 bob"));
}

TEST_F(MessageDialogTest, ReceivedMessagesShowOnlyWhileOpen) {
  // The dialog is not open yet, so this message is dropped and not kept for later: the log is
  // empty after Open().
  dialog_.AppendMessage("bob", "before");
  dialog_.Open();
  EXPECT_TRUE(dialog_.isModal() || dialog_.windowModality() != Qt::NonModal);
  EXPECT_EQ(dialog_.log()->LineCount(), 0);
  dialog_.AppendMessage("bob", "kickout");
  // The line break becomes a blank, so two messages make two lines.
  dialog_.AppendMessage("carol", "line one\nline two");
  const QStringList lines = Lines(dialog_.log());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("[bob] kickout"));
  EXPECT_TRUE(lines[1].endsWith("[carol] line one line two"));
  // Nothing received is sent on or acted on.
  EXPECT_TRUE(host_.sent_chat.empty());

  dialog_.close();
  dialog_.AppendMessage("bob", "after");
  // Opened again under another name, the log shows neither the two lines of the first session nor
  // the message that came after closing.
  host_.user = "alice2";
  dialog_.Open();
  EXPECT_EQ(dialog_.log()->LineCount(), 0);
}

// Keeps a copy of each call in the order received, so a test can tell how often the dialog
// reported as well as what.
class RecordingSink : public MergeConfigSink {
 public:
  std::vector<MergeStreamingConfig> configs;
  std::vector<std::pair<Member, bool>> members;
  void SetMergeConfig(const MergeStreamingConfig& config) override {
    configs.push_back(config);
  }
  void SetMergeMember(Member member, bool included) override {
    members.emplace_back(member, included);
  }
};

MergeStreamingConfig Defaults() {
  return MergeStreamingConfig::Defaults(zvdemo::LiveStreamingSettings());
}

TEST(MergeDialogTest, ShowsTheSettingsAndConfirmHandsOverWhatWasTyped) {
  RecordingSink sink;
  MergeDialog dialog(Defaults(), &sink, nullptr);
  EXPECT_EQ(dialog.edit(MergeSettingsForm::kWidth)->text(), "480");
  EXPECT_EQ(dialog.edit(MergeSettingsForm::kHeight)->text(), "480");
  EXPECT_EQ(dialog.edit(MergeSettingsForm::kFps)->text(), "20");
  EXPECT_EQ(dialog.edit(MergeSettingsForm::kBitrateKbps)->text(), "800");
  EXPECT_EQ(dialog.stretch_mode()->currentText(), "ASPECT_FILL");
  EXPECT_EQ(dialog.hold_last_frame()->currentText(), "NO");

  // Typed text is read leniently: the blank in front is skipped and reading stops at the "p",
  // which gives 12, while an empty field gives 0.
  dialog.edit(MergeSettingsForm::kWidth)->setText(" 12px");
  dialog.edit(MergeSettingsForm::kBackgroundHeight)->clear();
  dialog.hold_last_frame()->setCurrentIndex(1);
  QTest::mouseClick(Child<QPushButton>(&dialog, "c1026"), Qt::LeftButton);

  ASSERT_EQ(sink.configs.size(), 1u);
  // This refers into the sink's vector, so it holds as long as no other configuration is added.
  // The second dialog below shares the sink but is never confirmed.
  const MergeStreamingConfig& confirmed = sink.configs.front();
  EXPECT_EQ(confirmed.width, 12);
  EXPECT_EQ(confirmed.background_height, 0);
  EXPECT_TRUE(confirmed.hold_last_frame);
  // The field shows 800 in kbps and the configuration holds bits per second, hence 800000. The
  // lower and upper limits have no field checked here but are handed over with it.
  EXPECT_EQ(confirmed.bitrate, 800000);
  EXPECT_EQ(confirmed.min_bitrate, 600000);
  EXPECT_EQ(confirmed.max_bitrate, 1000000);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // Re-opened with those settings, the dialog shows them.
  MergeDialog again(confirmed, &sink, nullptr);
  EXPECT_EQ(again.hold_last_frame()->currentText(), "YES");
  EXPECT_EQ(again.edit(MergeSettingsForm::kWidth)->text(), "12");
}

TEST(MergeDialogTest, LayoutBoxesTellAtOnceAndCancelKeepsThem) {
  RecordingSink sink;
  MergeDialog dialog(Defaults(), &sink, nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const struct {
    const char* name;
    MergeConfigSink::Member member;
  } boxes[] = {{"c1034", MergeConfigSink::Member::kLocalAudio},
               {"c1050", MergeConfigSink::Member::kLocalVideo},
               {"c1049", MergeConfigSink::Member::kRemoteAudio},
               {"c1051", MergeConfigSink::Member::kRemoteVideo}};
  for (const auto& box : boxes) {
    // Emptied for each box, so the comparison shows that one click made exactly one report. The
    // box starts checked, so the report says false.
    sink.members.clear();
    auto* check = Child<QCheckBox>(&dialog, box.name);
    ASSERT_TRUE(check->isChecked());
    // On the indicator: the box is wider than what it draws.
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, check->height() / 2));
    EXPECT_EQ(sink.members,
              (std::vector<std::pair<MergeConfigSink::Member, bool>>{
                  {box.member, false}}))
        << box.name;
  }
  // The boxes were reported at the moment of each click, but a configuration is handed over on
  // confirming, so cancelling leaves configs empty.
  QTest::mouseClick(Child<QPushButton>(&dialog, "c1021"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(sink.configs.empty());
}

class StatsWindowControllerTest : public ::testing::Test {
 protected:
  StatsWindowControllerTest() {
    // The controller is already built when this body runs, so the client must be looked up through
    // the host later, when the box is ticked.
    host_.client_ptr = &client_;
    main_.setGeometry(100, 50, 400, 300);
    main_.show();
    client_.remote_audio_stats = {{"ra-1", {31000, 4}}};
  }

  FakeWindowHost host_;
  // NiceMock keeps calls that a test sets no expectation for from printing warnings.
  NiceMock<MockClient> client_;
  QWidget main_;
  zvdemo::StatsWindowController controller_{&host_, &main_};
};

TEST_F(StatsWindowControllerTest, TickShowsTheWindowBesideTheMainWindow) {
  // The frame is compared below, so the main window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
  controller_.OnStatsCheck(true);
  zvdemo::StatsDialog* window = controller_.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), "StatsDialog");
  EXPECT_EQ(window->geometry().size(), QSize(700, 400));
  EXPECT_EQ(window->geometry().top(), main_.frameGeometry().top());
  // The window starts where the main window's frame ends. Without a window manager's border that
  // is 100 + 400 = 500, with the top at 50.
  EXPECT_EQ(window->geometry().left(),
            main_.frameGeometry().left() + main_.frameGeometry().width());
  EXPECT_TRUE(controller_.polling());
  // The first pass writes at once, the next ones every second.
  EXPECT_EQ(Lines(window->log()),
            QStringList{QString::fromUtf8(
                "[订阅]TrackId:ra-1, 码率:31000 bps ,丢包率:4")});
  // The second line comes from the timer, so events must run here. Five seconds leave ample room
  // for a pass that is due after one.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window->log()->LineCount() >= 2; }, 5000));

  controller_.OnStatsCheck(false);
  EXPECT_EQ(controller_.window(), nullptr);
  EXPECT_FALSE(controller_.polling());
}

TEST_F(StatsWindowControllerTest, WithoutAClientTheBoxDoesNothing) {
  // Takes back the client set by the fixture, before the box is ticked.
  host_.client_ptr = nullptr;
  controller_.OnStatsCheck(true);
  EXPECT_EQ(controller_.window(), nullptr);
  EXPECT_FALSE(controller_.polling());
}

TEST_F(StatsWindowControllerTest, ATickWhileOpenKeepsTheWindowAndItsText) {
  controller_.OnStatsCheck(true);
  zvdemo::StatsDialog* window = controller_.window();
  controller_.OnStatsCheck(true);
  EXPECT_EQ(controller_.window(), window);
  // Each tick writes a pass at once. No events are handled between the two, so neither line can
  // come from the timer.
  EXPECT_EQ(window->log()->LineCount(), 2);
  controller_.Close();
  EXPECT_EQ(controller_.window(), nullptr);
  EXPECT_FALSE(controller_.polling());
}

TEST_F(StatsWindowControllerTest, ClosingTheWindowStopsThePolling) {
  bool closed = false;
  QObject::connect(&controller_, &zvdemo::StatsWindowController::ClosedByUser,
                   [&] { closed = true; });
  controller_.OnStatsCheck(true);
  // QPointer turns null when the window is deleted, where a plain pointer would be left dangling.
  QPointer<zvdemo::StatsDialog> window = controller_.window();
  // The signal, the end of polling and the cleared window() are all checked right after this call,
  // so they must happen within it. The deletion may follow later, once events run, and is waited
  // for.
  window->reject();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(controller_.polling());
  EXPECT_EQ(controller_.window(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

}  // namespace
}  // namespace zvdemo_test
