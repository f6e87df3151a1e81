#include "demo/core/video_effect_controller.h"

#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/demo/fake_window_host.h"
#include "tests/demo/mock_tracks.h"

namespace zvdemo_test {
namespace {

using ::testing::_;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::SaveArg;
using ::testing::StrEq;
using ::testing::StrictMock;
using zelvo::ZVVideoRenderSetting;
using zvdemo::VideoEffectController;

::testing::Matcher<const ZVVideoRenderSetting&>
Render(zelvo::ZVWindowHandle window, int rotation, int fill_mode, bool mirror) {
  return AllOf(Field(&ZVVideoRenderSetting::window, window),
               Field(&ZVVideoRenderSetting::render_mode, 0),
               Field(&ZVVideoRenderSetting::rotation, rotation),
               Field(&ZVVideoRenderSetting::fill_mode, fill_mode),
               Field(&ZVVideoRenderSetting::mirror, mirror));
}

class VideoEffectControllerTest : public ::testing::Test {
 protected:
  VideoEffectControllerTest()
      : controller_(&host_, [this] { return next_random_++; }) {}

  FakeWindowHost host_;
  StrictMock<MockCameraTrack> camera_;
  StrictMock<MockScreenTrack> screen_;
  StrictMock<MockCustomVideoTrack> custom_;
  int next_random_ = 41;
  VideoEffectController controller_;
};

TEST_F(VideoEffectControllerTest, LocalControlsReplayEveryPreview) {
  host_.camera = &camera_;
  host_.screen = &screen_;
  {
    ::testing::InSequence order;
    EXPECT_CALL(camera_, Play(Render(1003, 180, 1, false)));
    EXPECT_CALL(screen_, Play(Render(1007, 180, 1, false)));
  }
  controller_.OnLocalRotationSelect(2);
  ::testing::Mock::VerifyAndClearExpectations(&camera_);

  // Mirroring puts the rotation back to its start value.
  EXPECT_CALL(camera_, Play(Render(1003, 0, 1, true)));
  EXPECT_CALL(screen_, Play(Render(1007, 0, 1, true)));
  controller_.OnLocalMirrorCheck(true);
  ::testing::Mock::VerifyAndClearExpectations(&camera_);

  host_.screen = nullptr;
  host_.custom_video = &custom_;
  EXPECT_CALL(camera_, Play(Render(1003, 0, 0, false)));
  EXPECT_CALL(custom_, Play(Render(1004, 0, 0, false)));
  controller_.OnLocalFillSelect(1);
}

TEST_F(VideoEffectControllerTest, SelectionsMapToRenderValues) {
  const struct {
    int selection;
    int rotation;
    int fill_mode;
  } cases[] = {{0, 0, 1},   {1, 90, 0}, {2, 180, 2},
               {3, 270, 2}, {-1, 0, 2}, {7, 0, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(VideoEffectController::RotationForSelection(c.selection),
              c.rotation);
    EXPECT_EQ(VideoEffectController::FillModeForSelection(c.selection),
              c.fill_mode);
  }
}

TEST_F(VideoEffectControllerTest, RemoteControlsGoToTheRenderWindows) {
  controller_.OnRemoteRotationSelect(1);
  controller_.OnRemoteFillSelect(2);
  controller_.OnRemoteFillSelect(0);
  controller_.OnRemoteMirrorCheck(true);
  using R = FakeWindowHost::RemoteRender;
  EXPECT_THAT(host_.remote_renders,
              ElementsAre(R{R::kRotation, 90}, R{R::kFillMode, 2},
                          R{R::kFillMode, 1}, R{R::kMirror, 1}));
}

TEST_F(VideoEffectControllerTest, PictureAndMirrorActOnTheCameraOnly) {
  // Without a camera nothing is called (the strict mocks would fail).
  controller_.OnPictureCheck(true);
  controller_.OnCameraMirrorCheck(true);

  host_.camera = &camera_;
  {
    ::testing::InSequence order;
    EXPECT_CALL(camera_, PushImage(StrEq("pause_publish.jpeg"), 0));
    EXPECT_CALL(camera_, PushImage(IsNull(), 0));
    EXPECT_CALL(camera_, SetMirror(true));
  }
  controller_.OnPictureCheck(true);
  controller_.OnPictureCheck(false);
  controller_.OnCameraMirrorCheck(true);
}

TEST_F(VideoEffectControllerTest, SeiButtonStartsAndStopsOnEveryTrack) {
  host_.custom_video = &custom_;
  std::vector<std::string> texts;
  EXPECT_CALL(custom_, SendSEI(_, VideoEffectController::SeiUuid(), -1))
      .WillOnce(
          [&](const std::string& text, auto&, int) { texts.push_back(text); });
  EXPECT_CALL(custom_, SendSEI(_, VideoEffectController::SeiUuid(), 0))
      .WillOnce(
          [&](const std::string& text, auto&, int) { texts.push_back(text); });
  const std::string caption = controller_.OnSeiButton("开启SEI");
  EXPECT_EQ(caption, "关闭SEI");
  EXPECT_EQ(controller_.OnSeiButton(caption), "开启SEI");
  EXPECT_THAT(texts, ElementsAre("泽沃SEI41", "泽沃SEI42"));
  EXPECT_EQ(VideoEffectController::SeiUuid(),
            std::string("\x14\x16\x17\x18\x14\x16\x17\x28"
                        "\x14\x16\x17\x38\x14\x16\x17\x58",
                        16));

  // Every present track gets a text of its own.
  host_.camera = &camera_;
  host_.screen = &screen_;
  std::set<std::string> distinct;
  auto keep = [&](const std::string& text, auto&, int) {
    distinct.insert(text);
  };
  EXPECT_CALL(camera_, SendSEI(_, _, -1)).WillOnce(keep);
  EXPECT_CALL(screen_, SendSEI(_, _, -1)).WillOnce(keep);
  EXPECT_CALL(custom_, SendSEI(_, _, -1)).WillOnce(keep);
  controller_.OnSeiButton("开启SEI");
  EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(VideoEffectControllerTest, CropAndScaleTheChosenSource) {
  // The custom video source is absent: nothing happens.
  host_.camera = &camera_;
  controller_.OnCropCheck(true, 1, "10", "abc", "320", "240");

  host_.custom_video = &custom_;
  host_.screen = &screen_;
  {
    ::testing::InSequence order;
    EXPECT_CALL(camera_, StartCrop(10, 0, 320, 240));
    EXPECT_CALL(custom_, StopCrop());
    EXPECT_CALL(screen_, StartScale(640, 0));
    EXPECT_CALL(camera_, StopScale());
  }
  controller_.OnCropCheck(true, 0, "10", "abc", "320", "240");
  controller_.OnCropCheck(false, 1, "", "", "", "");
  controller_.OnScaleCheck(true, 2, "640", "-360");
  controller_.OnScaleCheck(false, 0, "", "");
  controller_.OnScaleCheck(true, 5, "640", "360");
}

}  // namespace
}  // namespace zvdemo_test
