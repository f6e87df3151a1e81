/*
 * Builds a video track fed by the application and forwards its frames to the internal, which hands
 * them to the capturer. Create fills the record, builds the capturer from it and starts it, in
 * that order. Pushes are counted in a window that is flushed at detach and again at destruction.
 */
#include "src/room/zv_custom_video_track_impl.h"

#include "src/common/video_capture_interface.h"
#include "src/room/local_track_builder.h"
#include "src/room/track_api_report.h"
#include "src/sdk/media_factory_interface.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {

ZVCustomVideoTrackImpl* ZVCustomVideoTrackImpl::Create(
    RoomManager* room,
    const std::string& local_id,
    const ZVCustomVideoTrackConfig& config) {
  return MakeLocalTrack<ZVCustomVideoTrackImpl, ZVCustomVideoTrackInternal>(
      room, [&](ZVTrackInfo* info) {
        FillLocalRecord(local_id, "video", kSourceTypeExternalYUV, false,
                        config.tag, info);
        FillEncoderConfig(config.encoder_config, info);
        info->multi_stream = config.multi_profile_enabled;
        if (!BuildLocalVideo(room, false,
                             MediaFactoryInterface::kCapturePushedFrames,
                             info)) {
          return false;
        }
        // Reached only after a successful build, so the capturer is dereferenced without a check.
        info->capturer->StartCapture();
        return true;
      });
}

// Flushes on its own because a virtual call from a base destructor would no longer reach the
// WillDetach override.
ZVCustomVideoTrackImpl::~ZVCustomVideoTrackImpl() {
  FlushPushWindow();
}

void ZVCustomVideoTrackImpl::WillDetach() {
  FlushPushWindow();
}

void ZVCustomVideoTrackImpl::FlushPushWindow() {
  FlushCallWindow(&push_window_, "PushVideoFrame",
                  LocalTrackParams(internal().get()));
}

int ZVCustomVideoTrackImpl::PushVideoFrame(const uint8_t* data,
                                           uint32_t size,
                                           uint32_t width,
                                           uint32_t height,
                                           uint64_t timestamp_us,
                                           int video_type,
                                           int rotation,
                                           bool mirror) {
  // The local copy keeps the internal alive through the call, even when the track lets go of it
  // meanwhile.
  std::shared_ptr<ZVCustomVideoTrackInternal> track = internal();
  // Counted before the null check, so that pushes without an internal reach the telemetry too,
  // marked as not valid.
  CountCallInWindow(
      &push_window_, "zelvo::ZVCustomVideoTrackImpl::PushVideoFrame",
      [&] { return WithValidTrack(LocalTrackParams(track.get()), !!track); });
  if (!track)
    return kZVErrorNotConnected;
  return track->PushVideoFrame(data, size, width, height, timestamp_us,
                               video_type, rotation, mirror);
}

}  // namespace zelvo
