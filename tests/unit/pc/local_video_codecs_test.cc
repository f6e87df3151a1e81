/*
 * Checks how the local video codec list is built: payload type numbering, the RTX pairing,
 * feedback entries and what a connection finally advertises. Describe() flattens codecs into short
 * strings, so whole lists compare in order and a mismatch is readable in the output.
 * ErrorLineCounter listens to the log while a list is built, to catch the message about exhausted
 * payload types.
 */
#include "pc/local_video_codecs.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

// Counts the error lines logged while it lives.
class ErrorLineCounter : public rtc::LogSink {
 public:
  // Registers with the process-wide log, so it must be created before the call under test. The
  // destructor unregisters it, leaving the log no pointer to a dead sink.
  explicit ErrorLineCounter(std::string text) : text_(std::move(text)) {
    rtc::LogMessage::AddLogToStream(this, rtc::LS_ERROR);
  }
  ~ErrorLineCounter() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    if (message.find(text_) != std::string::npos)
      ++count;
  }
  int count = 0;

 private:
  const std::string text_;
};

// "name:payload type[:apt]" for each codec, in list order.
std::vector<std::string> Describe(const std::vector<SdpCodec>& codecs) {
  std::vector<std::string> texts;
  for (const SdpCodec& codec : codecs) {
    std::string text = codec.name + ":" + std::to_string(codec.id);
    int apt = -1;
    // Only a codec that has the parameter gets the third part: "rtx:97:96" against "VP8:104".
    if (codec.GetParam(kCodecParamAssociatedPayloadType, &apt))
      text += ":" + std::to_string(apt);
    texts.push_back(text);
  }
  return texts;
}

std::vector<webrtc::SdpVideoFormat> Formats(int count) {
  std::vector<webrtc::SdpVideoFormat> formats;
  for (int i = 0; i < count; ++i)
    formats.emplace_back("F" + std::to_string(i));
  return formats;
}

struct ListCase {
  const char* name;
  int formats;
  std::vector<std::string> tail;  // the list from "red" on
  // Also true for 14 formats, where the list is complete and "rsfec-01" takes 127: the line is
  // expected once the range is used up, not only when a codec is dropped.
  bool out_of_payload_types;
};

// Payload types are dealt in list order: with N formats "rsfec-01" gets
// 99 + 2N; what would pass 127 is left out, with the error line.
TEST(LocalVideoCodecsTest, NumbersFromNinetySixInListOrder) {
  const ListCase cases[] = {
      {"none", 0, {}, false},
      {"two formats",
       2,
       {"red:100", "rtx:101:100", "ulpfec:102", "rsfec-01:103"},
       false},
      {"five formats",
       5,
       {"red:106", "rtx:107:106", "ulpfec:108", "rsfec-01:109"},
       false},
      {"fourteen formats: the last fits",
       14,
       {"red:124", "rtx:125:124", "ulpfec:126", "rsfec-01:127"},
       true},
      {"fifteen formats: out at ulpfec", 15, {"red:126", "rtx:127:126"}, true},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorLineCounter errors("Out of dynamic payload types, skipping the rest.");
    const std::vector<std::string> codecs =
        Describe(BuildLocalVideoCodecs(Formats(c.formats)));
    // Each format brings its RTX, hence the factor 2. ASSERT, because the indexing below relies on
    // the size; 14 formats give 28 + 4 = 32 entries, 15 give 30 + 2.
    ASSERT_EQ(codecs.size(), 2u * c.formats + c.tail.size());
    for (int i = 0; i < c.formats; ++i) {
      EXPECT_EQ(codecs[2 * i],
                "F" + std::to_string(i) + ":" + std::to_string(96 + 2 * i));
      EXPECT_EQ(codecs[2 * i + 1], "rtx:" + std::to_string(97 + 2 * i) + ":" +
                                       std::to_string(96 + 2 * i));
    }
    EXPECT_EQ(
        std::vector<std::string>(codecs.begin() + 2 * c.formats, codecs.end()),
        c.tail);
    EXPECT_EQ(errors.count, c.out_of_payload_types ? 1 : 0);
  }
}

TEST(LocalVideoCodecsTest, FeedbackByName) {
  const std::vector<SdpCodec> codecs =
      BuildLocalVideoCodecs({webrtc::SdpVideoFormat("VP8")});
  // 2 for VP8 and its RTX, then red, red's RTX, ulpfec and "rsfec-01"; index 3 is red's RTX.
  ASSERT_EQ(codecs.size(), 6u);
  EXPECT_EQ(codecs[0].feedback_params.size(), 5u);  // VP8
  EXPECT_TRUE(codecs[0].HasFeedbackParam({"nack", "pli"}));
  EXPECT_TRUE(codecs[1].feedback_params.empty());  // its RTX
  EXPECT_TRUE(codecs[2].feedback_params.empty());  // red
  EXPECT_TRUE(codecs[4].feedback_params.empty());  // ulpfec
  EXPECT_EQ(codecs[5].feedback_params,
            (std::vector<FeedbackParam>{{"goog-remb", ""},
                                        {"transport-cc", ""}}));  // rsfec-01
  EXPECT_TRUE(codecs[5].params.empty());
}

// A connection lists neither video RED nor ULPFEC (nor RED's RTX), keeps
// the others' numbers, and lists "rsfec-01" only while advertised.
TEST(LocalVideoCodecsTest, WhatAConnectionOffers) {
  for (bool advertised : {true, false}) {
    SCOPED_TRACE(advertised);
    webrtc::field_trial::InitFieldTrialsFromString(
        advertised ? "WebRTC-RSFEC-01-Advertised/Enabled/" : "");
    const std::vector<std::string> codecs = Describe(
        webrtc::AdvertisedCapabilities(webrtc::DefaultMediaCapabilities())
            .video_codecs);
    // Five formats take 96 to 105. The entries left out still use up 106 to 108, so "rsfec-01"
    // stays at 109 instead of closing the gap.
    std::vector<std::string> expected = {
        "H264:96",     "rtx:97:96", "H264:98",     "rtx:99:98", "H264:100",
        "rtx:101:100", "H264:102",  "rtx:103:102", "VP8:104",   "rtx:105:104"};
    if (advertised)
      expected.push_back("rsfec-01:109");
    EXPECT_EQ(codecs, expected);
  }
  // The trial string is global to the process, so it is cleared for later tests. The loop uses
  // EXPECT only, which does not return early, so a mismatch cannot skip this line.
  webrtc::field_trial::InitFieldTrialsFromString(nullptr);
}

}  // namespace
}  // namespace cricket
