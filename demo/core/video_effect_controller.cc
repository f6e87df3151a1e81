/*
 * Maps the effect controls of the main dialog to calls on the local tracks and the window host.
 * Tracks are fetched from the host on every event and may be null, in which case that track is
 * skipped. Local render controls build a full setting from StartValues, change one value and go
 * through PlayLocalPreviews; remote ones are passed to the host. The controller itself keeps no
 * effect state, and even the SEI state is read from the button's caption.
 */
#include "demo/core/video_effect_controller.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

#include "demo/core/decimal_text.h"

namespace zvdemo {
namespace {

constexpr char kSeiPrefix[] = "泽沃SEI";
constexpr int kSeiEveryFrame = -1;
constexpr int kSeiStop = 0;
constexpr int kPictureType = 0;

// The values a preview starts with; a control changes one of them.
zelvo::ZVVideoRenderSetting StartValues() {
  zelvo::ZVVideoRenderSetting setting;
  setting.render_mode = 0;
  setting.rotation = 0;
  setting.fill_mode = 1;
  setting.mirror = false;
  return setting;
}

// Negative numbers become 0, so crop and scale never get a negative position or size.
int ReadSize(const std::string& text) {
  return std::max(0, ReadDecimal(text));
}

std::function<int()> DefaultRandom() {
  // The engine is shared because std::function copies its target: copies of the function continue
  // one sequence instead of each repeating the same numbers.
  auto engine = std::make_shared<std::mt19937>(std::random_device()());
  return [engine] {
    return std::uniform_int_distribution<int>(0, 32767)(*engine);
  };
}

}  // namespace

const std::string& VideoEffectController::SeiUuid() {
  // The length is given explicitly, so the string's size doesn't depend on a terminator. The
  // static is built on first use, and the returned reference stays valid for later calls.
  static const std::string uuid(
      "\x14\x16\x17\x18\x14\x16\x17\x28\x14\x16\x17\x38\x14\x16\x17\x58", 16);
  return uuid;
}

// `random` must hold a callable: OnSeiButton calls it once per existing track, and calling an
// empty std::function throws.
VideoEffectController::VideoEffectController(DemoWindowHost* host,
                                             std::function<int()> random)
    : host_(host), random_(std::move(random)) {}

VideoEffectController::VideoEffectController(DemoWindowHost* host)
    : VideoEffectController(host, DefaultRandom()) {}

// Quarter turns: selection 2 gives 180, while -1 or 4 gives 0.
int VideoEffectController::RotationForSelection(int selection) {
  return selection >= 0 && selection <= 3 ? selection * 90 : 0;
}

// The index isn't the mode: the first two entries are swapped, so selection 0 gives 1, the start
// value of the previews. Any index other than 0 and 1 gives 2.
int VideoEffectController::FillModeForSelection(int selection) {
  // The entries read "ASPECT_FIT", "ASPECT_FILL", "SCALE_FIT".
  switch (selection) {
    case 0:
      return 1;
    case 1:
      return 0;
    default:
      return 2;
  }
}

void VideoEffectController::OnLocalRotationSelect(int selection) {
  zelvo::ZVVideoRenderSetting values = StartValues();
  values.rotation = RotationForSelection(selection);
  PlayLocalPreviews(values);
}

void VideoEffectController::OnLocalFillSelect(int selection) {
  zelvo::ZVVideoRenderSetting values = StartValues();
  values.fill_mode = FillModeForSelection(selection);
  PlayLocalPreviews(values);
}

void VideoEffectController::OnLocalMirrorCheck(bool mirror) {
  zelvo::ZVVideoRenderSetting values = StartValues();
  values.mirror = mirror;
  PlayLocalPreviews(values);
}

void VideoEffectController::OnRemoteRotationSelect(int selection) {
  host_->SetRemoteRotation(RotationForSelection(selection));
}

void VideoEffectController::OnRemoteFillSelect(int selection) {
  host_->SetRemoteFillMode(FillModeForSelection(selection));
}

void VideoEffectController::OnRemoteMirrorCheck(bool mirror) {
  host_->SetRemoteMirror(mirror);
}

// Unchecking passes a null file name through the same call; without a camera track the click does
// nothing.
void VideoEffectController::OnPictureCheck(bool checked) {
  if (zelvo::ZVCameraVideoTrack* camera = host_->camera_track())
    camera->PushImage(checked ? kPictureFile : nullptr, kPictureType);
}

void VideoEffectController::OnCameraMirrorCheck(bool checked) {
  if (zelvo::ZVCameraVideoTrack* camera = host_->camera_track())
    camera->SetMirror(checked);
}

// The caption is the on/off state: the start caption, compared without regard to ASCII case,
// begins sending, and any other caption stops it. The caller has to show the returned caption, or
// the next click repeats the same action.
std::string VideoEffectController::OnSeiButton(const std::string& caption) {
  const bool start = strcasecmp(caption.c_str(), kSeiStartCaption) == 0;
  const int repeat_count = start ? kSeiEveryFrame : kSeiStop;
  zelvo::ZVLocalVideoTrack* const tracks[] = {host_->camera_track(),
                                              host_->screen_track(),
                                              host_->custom_video_track()};
  for (zelvo::ZVLocalVideoTrack* track : tracks) {
    if (track) {
      // Stopping goes through the same call with a repeat count of 0. Each track draws its own
      // number, so the texts usually differ between tracks.
      track->SendSEI(kSeiPrefix + std::to_string(random_()), SeiUuid(),
                     repeat_count);
    }
  }
  return start ? kSeiStopCaption : kSeiStartCaption;
}

void VideoEffectController::OnCropCheck(bool checked,
                                        int source,
                                        const std::string& x,
                                        const std::string& y,
                                        const std::string& width,
                                        const std::string& height) {
  zelvo::ZVLocalVideoTrack* track = SourceTrack(source);
  if (!track)
    return;
  if (checked) {
    // The edits are read only when the box is ticked; later typing has no effect until the next
    // click.
    track->StartCrop(ReadSize(x), ReadSize(y), ReadSize(width),
                     ReadSize(height));
  } else {
    track->StopCrop();
  }
}

void VideoEffectController::OnScaleCheck(bool checked,
                                         int source,
                                         const std::string& width,
                                         const std::string& height) {
  zelvo::ZVLocalVideoTrack* track = SourceTrack(source);
  if (!track)
    return;
  if (checked)
    track->StartScale(ReadSize(width), ReadSize(height));
  else
    track->StopScale();
}

void VideoEffectController::PlayLocalPreviews(
    const zelvo::ZVVideoRenderSetting& values) {
  const std::pair<zelvo::ZVLocalVideoTrack*, DemoWindowHost::Preview>
      previews[] = {
          {host_->camera_track(), DemoWindowHost::Preview::kCamera},
          {host_->screen_track(), DemoWindowHost::Preview::kScreen},
          {host_->custom_video_track(), DemoWindowHost::Preview::kCustomVideo},
      };
  for (const auto& [track, preview] : previews) {
    if (!track)
      continue;
    // Each track gets its own copy because the window differs per preview, while the other values
    // are common to all.
    zelvo::ZVVideoRenderSetting setting = values;
    setting.window = host_->preview_window(preview);
    track->Play(setting);
  }
}

// The order of the sources is that of the drop-down, not that of the track lists above. An index
// outside 0 to 2 gives null, like a track that doesn't exist, and the crop and scale handlers then
// return without doing anything.
zelvo::ZVLocalVideoTrack* VideoEffectController::SourceTrack(int source) {
  switch (source) {
    case 0:
      return host_->camera_track();
    case 1:
      return host_->custom_video_track();
    case 2:
      return host_->screen_track();
    default:
      return nullptr;
  }
}

}  // namespace zvdemo
