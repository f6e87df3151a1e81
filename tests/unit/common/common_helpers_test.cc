/*
 * Checks bitrate totals, kind and source names, and the log lines written for track records. The
 * bitrate cases share one process-wide headroom switch, so each case sets it before asking for a
 * total, and the fixture turns it off again afterwards. Logged text is captured by sinks that must
 * be registered before the call under test; each sink lives in its test's scope and unregisters
 * when that scope ends.
 */
#include "src/common/common_helpers.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "rtc_base/logging.h"
#include "src/common/zv_track_info.h"

namespace zelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the message part of each line: what follows the source position,
// without the line feed.
class LineCollector : public rtc::LogSink {
 public:
  // Verbose is the threshold, so lines of higher severity arrive too. Registration happens in the
  // constructor body, after lines has been built, so a message can be stored at once.
  LineCollector() { rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE); }
  // The log stream keeps a plain pointer to the sink, so it has to be removed before the object
  // goes away.
  ~LineCollector() override { rtc::LogMessage::RemoveLogToStream(this); }

  void OnLogMessage(const std::string& line) override {
    std::string text = line;
    // The first "): " ends the source position, so "(a.cc:12): hello" with its line feed becomes
    // "hello". A line without that mark is kept whole.
    const size_t position_end = text.find("): ");
    if (position_end != std::string::npos)
      text = text.substr(position_end + 3);
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    lines.push_back(text);
  }

  std::vector<std::string> lines;
};

// The switch outlives a single test. Resetting it in the destructor also covers tests that end
// early on a failed assertion, so the next one starts with headroom off.
class HeadroomTest : public ::testing::Test {
 protected:
  ~HeadroomTest() override { EnableBitrateHeadroom(false); }
};

ZVTrackInfo VideoRecord(int width, int height, int kbps, bool multi_stream) {
  ZVTrackInfo record;
  record.kind = "video";
  record.encode_width = width;
  record.encode_height = height;
  record.encode_bitrate_kbps = kbps;
  record.multi_stream = multi_stream;
  return record;
}

TEST_F(HeadroomTest, AnnouncedBitrates) {
  struct Case {
    const char* kind;
    int width;
    int height;
    int kbps;
    bool multi_stream;
    bool headroom;
    int expected;
  };
  // For multi-stream video the lower layers are added and the sum is scaled: 1920x1080 at 2000
  // gives (2000 + 1350) * 1.3 = 4355, and 1280x720 at 1000 gives (1000 + 900) * 1.3 = 2470. The
  // 3840x2160 case adds the same 1350 as 1920x1080, so the addition does not keep growing with the
  // resolution.
  const Case cases[] = {
      // Headroom in double: 1000 * 1.3 is 1300, 1001 * 1.3 cuts to 1301.
      {"video", 640, 480, 1000, false, true, 1300},
      {"video", 640, 480, 1001, false, true, 1301},
      {"video", 1920, 1080, 2000, true, true, 4355},
      {"video", 1920, 1080, 2000, false, true, 2600},
      {"video", 3840, 2160, 2000, true, true, 4355},
      {"video", 1280, 720, 1000, true, true, 2470},
      {"video", 1280, 720, 1000, true, false, 1900},
      // Below 1280 x 720 the lower layers add nothing.
      {"video", 1279, 720, 1000, true, true, 1300},
      {"video", 640, 480, 800, true, true, 1040},
      {"VIDEO2", 640, 480, 100, false, true, 130},
      // Before the engine starts the headroom is off.
      {"video", 640, 480, 1000, false, false, 1000},
      {"video", 640, 480, 0, false, true, 0},
  };
  for (const Case& c : cases) {
    EnableBitrateHeadroom(c.headroom);
    ZVTrackInfo record = VideoRecord(c.width, c.height, c.kbps, c.multi_stream);
    // Replaces the "video" set by VideoRecord, which lets "VIDEO2" show that the total follows the
    // same loose kind match as IsVideoKind.
    record.kind = c.kind;
    EXPECT_EQ(GetTrackTotalBitrateKbps(record), c.expected)
        << c.kind << " " << c.width << "x" << c.height << " " << c.kbps
        << " multi " << c.multi_stream << " headroom " << c.headroom;
  }
}

// The video fields are filled on purpose: taking the video path would give 3350 or 4355 instead of
// 32, and scaling the audio rate would give 41.
TEST_F(HeadroomTest, AudioIgnoresHeadroomAndVideoFields) {
  ZVTrackInfo record = VideoRecord(1920, 1080, 2000, true);
  record.kind = "audio";
  record.audio_bitrate_kbps = 32;
  for (bool headroom : {false, true}) {
    EnableBitrateHeadroom(headroom);
    EXPECT_EQ(GetTrackTotalBitrateKbps(record), 32);
  }
}

TEST_F(HeadroomTest, SmallMultiStreamTrackWarns) {
  LineCollector collector;
  EnableBitrateHeadroom(true);
  EXPECT_EQ(GetTrackTotalBitrateKbps(VideoRecord(640, 480, 500, true)), 650);
  // ElementsAre also fixes the count, so any second line logged since the collector was created
  // fails the test.
  EXPECT_THAT(collector.lines,
              ElementsAre("zelvo::FindSimulcastLowAndMediumBps unexpected "
                          "resolution for multistream 640x480"));
}

TEST(CommonHelpersTest, IsVideoKind) {
  struct Case {
    const char* kind;
    bool video;
  };
  // The match ignores case and looks only at the start: "video2" passes, while a leading space or
  // a missing last letter does not.
  const Case cases[] = {
      {"video", true}, {"VIDEO", true},  {"Video", true}, {"video2", true},
      {"vide", false}, {"audio", false}, {"", false},     {" video", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsVideoKind(c.kind), c.video) << '"' << c.kind << '"';
}

TEST(CommonHelpersTest, SourceTypeName) {
  struct Case {
    int type;
    const char* name;
  };
  const Case cases[] = {
      {0, "Microphone"},
      {1, "ExternalPCM"},
      {2, "Camera"},
      {3, "ScreenCasts"},
      {4, "ExternalYUV"},
      {-1, "Invalid type : -1"},
      {7, "Invalid type : 7"},
      {-5, "Invalid type : -5"},
      {2147483647, "Invalid type : 2147483647"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SourceTypeName(c.type), c.name);
}

TEST(CommonHelpersTest, PlatformName) {
  EXPECT_EQ(GetPlatformName(), "Linux");
}

// Keeps the low 32 bits of the address, without leading zeros, to match the dump's format:
// 0x7ffd12345678 becomes "12345678". At most eight digits and the terminator are written, so 16
// bytes suffice.
std::string AddressText(const void* pointer) {
  char text[16];
  snprintf(text, sizeof(text), "%x",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)));
  return text;
}

TEST(DumpTrackInfoTest, Lines) {
  ZVTrackInfo audio;
  audio.kind = "audio";
  audio.track_id = "t1";
  audio.local_id = "1";
  audio.user_id = "alice";
  audio.tag = "mic";
  audio.master = true;
  audio.state = 1;
  audio.source_type = 0;

  ZVTrackInfo video;
  video.kind = "Video";
  video.track_id = "t2";
  video.local_id = "2";
  video.user_id = "bob";
  video.muted = true;
  video.encode_bitrate_kbps = 1500;
  video.state = 3;
  video.connected = true;
  video.source_type = 9;

  LineCollector collector;
  DumpTrackInfo("zelvo::Caller::Method", nullptr);
  DumpTrackInfo("zelvo::Caller::Method", &audio);
  DumpTrackInfo("zelvo::Caller::Method", &video);
  // The kind is printed in lower case ("Video" becomes "video"), and the type suffix appears for
  // the video record but not for the audio one. The addresses are those of the local records, so
  // the same objects must be passed to DumpTrackInfo and AddressText.
  EXPECT_THAT(
      collector.lines,
      ElementsAre(
          "zelvo::Caller::Method track info ptr is NULL!",
          "zelvo::Caller::Method ptr:" + AddressText(&audio) +
              " kind:audio, track id:t1, local id:1, user id:alice, tag:mic, "
              "master:1, muted:0, max_bitrate:0, current state:1, connected "
              "state:0",
          "zelvo::Caller::Method ptr:" + AddressText(&video) +
              " kind:video, track id:t2, local id:2, user id:bob, tag:, "
              "master:0, muted:1, max_bitrate:1500, current state:3, "
              "connected state:1, type:Invalid type : 9"));
}

TEST(DumpTrackInfoTest, SeveritiesOfLines) {
  // The null-record line is a warning, a record's dump is info.
  class WarningsOnly : public rtc::LogSink {
   public:
    // The threshold does the filtering: info lines do not reach this sink, so count needs no check
    // of severity.
    WarningsOnly() { rtc::LogMessage::AddLogToStream(this, rtc::LS_WARNING); }
    ~WarningsOnly() override { rtc::LogMessage::RemoveLogToStream(this); }
    void OnLogMessage(const std::string& line) override { ++count; }
    int count = 0;
  } warnings;
  ZVTrackInfo record;
  DumpTrackInfo("zelvo::X::Y", &record);
  EXPECT_EQ(warnings.count, 0);
  DumpTrackInfo("zelvo::X::Y", nullptr);
  EXPECT_EQ(warnings.count, 1);
}

}  // namespace
}  // namespace zelvo
