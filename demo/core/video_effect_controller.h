#ifndef DEMO_CORE_VIDEO_EFFECT_CONTROLLER_H_
#define DEMO_CORE_VIDEO_EFFECT_CONTROLLER_H_

#include <functional>
#include <string>

#include "demo/core/demo_window_host.h"
#include "zvrtc/zv_records.h"

namespace zvdemo {

// The main dialog's video effect and render controls: how the local
// previews and the remote render windows draw, the camera's replacement
// picture and capture mirror, SEI on every local video track, and crop and
// scale of one chosen local video track. What a control sets lives in the
// tracks (or in the render windows), so a re-created track starts without
// it. Lives on the UI thread.
class VideoEffectController {
 public:
  static constexpr char kSeiStartCaption[] = "开启SEI";
  static constexpr char kSeiStopCaption[] = "关闭SEI";
  static constexpr char kPictureFile[] = "pause_publish.jpeg";
  // The identifier of the demo's SEI user data, 16 bytes.
  static const std::string& SeiUuid();

  // `random` makes the number of each SEI text.
  VideoEffectController(DemoWindowHost* host, std::function<int()> random);
  explicit VideoEffectController(DemoWindowHost* host);

  // Drop-down selections are indexes, -1 for none. Each local control
  // replays every local preview with its value and the other two at their
  // start values (rotation 0, fit with borders, no mirror).
  void OnLocalRotationSelect(int selection);
  void OnLocalFillSelect(int selection);
  void OnLocalMirrorCheck(bool mirror);
  // The same for every remote render window.
  void OnRemoteRotationSelect(int selection);
  void OnRemoteFillSelect(int selection);
  void OnRemoteMirrorCheck(bool mirror);

  void OnPictureCheck(bool checked);
  void OnCameraMirrorCheck(bool checked);
  // Returns the SEI button's new caption.
  std::string OnSeiButton(const std::string& caption);

  // Crop and scale sources: 0 camera, 1 custom video, 2 screen. The numbers
  // are the edits' texts, read when the box is clicked.
  void OnCropCheck(bool checked,
                   int source,
                   const std::string& x,
                   const std::string& y,
                   const std::string& width,
                   const std::string& height);
  void OnScaleCheck(bool checked,
                    int source,
                    const std::string& width,
                    const std::string& height);

  static int RotationForSelection(int selection);
  static int FillModeForSelection(int selection);

 private:
  void PlayLocalPreviews(const zelvo::ZVVideoRenderSetting& values);
  zelvo::ZVLocalVideoTrack* SourceTrack(int source);

  DemoWindowHost* const host_;
  std::function<int()> random_;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_VIDEO_EFFECT_CONTROLLER_H_
