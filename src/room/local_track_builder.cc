/*
 * Builds the media objects of a local track into its record and copies identity, encoder and audio
 * settings there. The builders read what the Fill functions write, so the local id, and for video
 * the encoder size and rate, must be filled first. A failure returns false without clearing what
 * the record already holds.
 */
#include "src/room/local_track_builder.h"

#include "api/media_stream_interface.h"
#include "api/peer_connection_interface.h"
#include "rtc_base/logging.h"
#include "src/common/video_capture_interface.h"
#include "src/room/room_manager.h"
#include "src/rtc/video_track_source.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {

bool BuildLocalVideo(RoomManager* room,
                     bool screencast,
                     int capture_type,
                     ZVTrackInfo* info) {
  if (!room)
    return false;
  // The local references keep both factories alive until return, even if the room manager drops
  // its own meanwhile.
  std::shared_ptr<MediaFactoryInterface> media = room->GetMediaFactory();
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      room->GetPeerConnectionFactory();
  if (!media || !factory) {
    RTC_LOG(LS_ERROR) << "zelvo::BuildLocalVideo no "
                      << (media ? "peer connection" : "media") << " factory";
    return false;
  }
  rtc::scoped_refptr<VideoTrackSource> source =
      VideoTrackSource::Create(screencast);
  info->video_source = source;
  info->video_track = factory->CreateVideoTrack(info->local_id, source.get());
  media->CreateVideoCapture(&info->capturer, capture_type, info->local_id);
  // Checked after both attempts; when both objects are missing, the log names the capturer.
  if (!info->video_track || !info->capturer) {
    RTC_LOG(LS_ERROR) << "zelvo::BuildLocalVideo no "
                      << (info->capturer ? "video track" : "capturer")
                      << " for " << info->local_id;
    return false;
  }
  // Set before the capturer is given the source, so the output format is in place when its first
  // frame arrives.
  source->SetOutputFormat(info->encode_width, info->encode_height,
                          info->encode_frame_rate);
  info->capturer->SetVideoFrameCallback(source.get(), kFrameTargetTrackSource);
  return true;
}

bool BuildLocalAudio(RoomManager* room, ZVTrackInfo* info) {
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      room ? room->GetPeerConnectionFactory() : nullptr;
  if (!factory) {
    RTC_LOG(LS_ERROR) << "zelvo::BuildLocalAudio no peer connection factory";
    return false;
  }
  info->audio_source = factory->CreateAudioSource(cricket::AudioOptions());
  // Without a source no track is made, and the check below reports that like a failed track.
  if (info->audio_source) {
    info->audio_track =
        factory->CreateAudioTrack(info->local_id, info->audio_source.get());
  }
  if (!info->audio_track) {
    RTC_LOG(LS_ERROR) << "zelvo::BuildLocalAudio no audio track for "
                      << info->local_id;
    return false;
  }
  return true;
}

void FillLocalRecord(const std::string& local_id,
                     const char* kind,
                     int source_type,
                     bool master,
                     const std::string& tag,
                     ZVTrackInfo* info) {
  info->local_id = local_id;
  info->kind = kind;
  info->source_type = source_type;
  info->master = master;
  info->tag = tag;
}

// BuildLocalVideo reads width, height and frame rate once, so values filled in after it do not
// reach the source.
void FillEncoderConfig(const ZVVideoEncoderConfig& config, ZVTrackInfo* info) {
  info->encode_width = config.width;
  info->encode_height = config.height;
  info->encode_frame_rate = config.frame_rate;
  info->encode_bitrate_kbps = config.bitrate;
}

// BuildLocalAudio reads none of these, as its source is made with default options, so the order of
// the two does not matter.
void FillAudioQuality(const ZVAudioQuality& quality, ZVTrackInfo* info) {
  info->sample_rate = quality.sample_rate;
  info->channel_count = quality.channel_count;
  info->bits_per_sample = quality.bits_per_sample;
  info->audio_bitrate_kbps = quality.bitrate;
}

}  // namespace zelvo
