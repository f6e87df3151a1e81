#include "src/room/zv_screen_video_track_impl.h"

#include <cstdlib>

#include "src/common/screen_capture_settings.h"
#include "src/common/video_capture_interface.h"
#include "src/room/local_track_builder.h"
#include "src/room/room_manager.h"
#include "src/room/track_api_report.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {

ZVScreenVideoTrackImpl* ZVScreenVideoTrackImpl::Create(
    RoomManager* room,
    const std::string& local_id,
    const ZVScreenVideoTrackConfig& config,
    ZVScreenEventListener* listener) {
  return MakeLocalTrack<ZVScreenVideoTrackImpl, ZVScreenVideoTrackInternal>(
      room, [&](ZVTrackInfo* info) {
        FillLocalRecord(local_id, "video", kSourceTypeScreenCasts, false,
                        config.tag, info);
        FillEncoderConfig(config.encoder_config, info);
        info->multi_stream = config.multi_profile_enabled;
        if (!BuildLocalVideo(room, true,
                             MediaFactoryInterface::kCaptureScreenOrWindow,
                             info)) {
          return false;
        }
        RoomManager::SetFieldTrialD3dCapturer(
            config.window_graphics_capture_enabled);
        info->capturer->SetWindowGraphicsCaptureEnabled(
            config.window_graphics_capture_enabled);
        ScreenCaptureSettings settings;
        // The decimal id of a source table entry; text that is no number
        // reads as 0.
        settings.source_id = std::strtoll(config.id.c_str(), nullptr, 10);
        settings.frame_rate = config.encoder_config.frame_rate;
        info->capturer->SetScreenEventListener(listener);
        info->capturer->SetCaptureConfig(settings);
        info->capturer->StartCapture();
        return true;
      });
}

ZVScreenVideoTrackImpl::~ZVScreenVideoTrackImpl() {
  StopScreenCapture();
}

void ZVScreenVideoTrackImpl::WillDetach() {
  StopScreenCapture();
}

void ZVScreenVideoTrackImpl::StopScreenCapture() {
  std::shared_ptr<ZVScreenVideoTrackInternal> track = internal();
  if (track && track->GetTrackInfo()->capturer)
    track->GetTrackInfo()->capturer->StopCapture();
}

bool ZVScreenVideoTrackImpl::IsScreenCaptureSupported() {
  std::shared_ptr<ZVScreenVideoTrackInternal> track = internal();
  ReportTrackApi("zelvo::ZVScreenVideoTrackImpl::IsScreenCaptureSupported",
                 LocalTrackParams(track.get()));
  return track && track->IsScreenCaptureSupported();
}

}  // namespace zelvo
