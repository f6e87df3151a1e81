#include "demo/core/merge_settings_form.h"

#include <climits>
#include <string>

#include "demo/core/decimal_text.h"
#include "gtest/gtest.h"

namespace zvdemo_test {
namespace {

using zvdemo::MergeSettingsForm;
using zvdemo::MergeStreamingConfig;
using zvdemo::ReadDecimal;

MergeStreamingConfig Defaults() {
  zvdemo::LiveStreamingSettings settings;
  return MergeStreamingConfig::Defaults(settings);
}

MergeStreamingConfig Confirm(const MergeSettingsForm& form) {
  MergeStreamingConfig config = Defaults();
  form.ApplyTo(&config);
  return config;
}

TEST(ReadDecimalTest, ReadsTheLeadingNumberOfAnEdit) {
  const struct {
    std::string text;
    int value;
  } cases[] = {
      {"480", 480},
      {" 12px", 12},
      {"\t-7", -7},
      {"+5", 5},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"2147483647", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadDecimal(c.text), c.value) << "text: '" << c.text << "'";
}

TEST(MergeSettingsFormTest, ShowsTheDefaultsAndConfirmingThemKeepsThem) {
  MergeSettingsForm form = MergeSettingsForm::FromConfig(Defaults());
  EXPECT_EQ(form.edits[MergeSettingsForm::kWidth], "480");
  EXPECT_EQ(form.edits[MergeSettingsForm::kHeight], "480");
  EXPECT_EQ(form.edits[MergeSettingsForm::kFps], "20");
  EXPECT_EQ(form.edits[MergeSettingsForm::kBitrateKbps], "800");
  EXPECT_EQ(form.edits[MergeSettingsForm::kRemoteX], "200");
  EXPECT_TRUE(form.checks[MergeSettingsForm::kRemoteAudio]);

  MergeStreamingConfig confirmed = Confirm(form);
  EXPECT_EQ(confirmed.bitrate, 800000);
  EXPECT_EQ(confirmed.min_bitrate, 600000);
  EXPECT_EQ(confirmed.max_bitrate, 1000000);
  EXPECT_EQ(confirmed.publish_url, Defaults().publish_url);
  EXPECT_EQ(confirmed.background_width, 300);
  EXPECT_EQ(confirmed.local_height, 200);
  EXPECT_TRUE(confirmed.local_video);
}

TEST(MergeSettingsFormTest, ConfirmReadsWhatWasTyped) {
  MergeSettingsForm form = MergeSettingsForm::FromConfig(Defaults());
  form.edits[MergeSettingsForm::kWidth] = " 12px";
  form.edits[MergeSettingsForm::kBackgroundHeight] = "";
  form.edits[MergeSettingsForm::kWatermarkUrl] = "";
  form.edits[MergeSettingsForm::kBitrateKbps] = "100";
  form.checks[MergeSettingsForm::kRemoteVideo] = false;
  form.stretch_selection = 2;
  form.hold_selection = 1;

  MergeStreamingConfig confirmed = Confirm(form);
  EXPECT_EQ(confirmed.width, 12);
  EXPECT_EQ(confirmed.background_height, 0);
  EXPECT_EQ(confirmed.watermark_url, "");
  EXPECT_FALSE(confirmed.remote_video);
  EXPECT_EQ(confirmed.stretch_mode, 2);
  EXPECT_TRUE(confirmed.hold_last_frame);
  // The lower bitrate does not go below nothing.
  EXPECT_EQ(confirmed.bitrate, 100000);
  EXPECT_EQ(confirmed.min_bitrate, 0);
  EXPECT_EQ(confirmed.max_bitrate, 300000);
}

TEST(MergeSettingsFormTest, AHugeBitrateSaturatesInsteadOfOverflowing) {
  MergeSettingsForm form = MergeSettingsForm::FromConfig(Defaults());
  form.edits[MergeSettingsForm::kBitrateKbps] = "99999999";
  MergeStreamingConfig confirmed = Confirm(form);
  EXPECT_EQ(confirmed.bitrate, INT_MAX);
  EXPECT_EQ(confirmed.max_bitrate, INT_MAX);
  EXPECT_EQ(confirmed.min_bitrate, INT_MAX);
}

TEST(MergeSettingsFormTest, DropDownsShowTheCurrentChoice) {
  MergeStreamingConfig config = Defaults();
  config.stretch_mode = 1;
  config.hold_last_frame = true;
  MergeSettingsForm form = MergeSettingsForm::FromConfig(config);
  EXPECT_EQ(form.stretch_selection, 1);
  EXPECT_EQ(form.hold_selection, 1);
  // Re-opening and confirming unchanged keeps both.
  MergeStreamingConfig confirmed = Confirm(form);
  EXPECT_EQ(confirmed.stretch_mode, 1);
  EXPECT_TRUE(confirmed.hold_last_frame);

  config.stretch_mode = -1;
  EXPECT_EQ(MergeSettingsForm::FromConfig(config).stretch_selection, 0);
}

}  // namespace
}  // namespace zvdemo_test
