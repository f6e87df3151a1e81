#ifndef SRC_COMMON_ZV_TRACK_INFO_H_
#define SRC_COMMON_ZV_TRACK_INFO_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "api/scoped_refptr.h"
#include "src/common/zv_track_statistics.h"

namespace rtc {
template <typename VideoFrameT>
class VideoSinkInterface;
}  // namespace rtc

namespace webrtc {
class AudioSourceInterface;
class AudioTrackInterface;
class AudioTrackSinkInterface;
class VideoFrame;
class VideoTrackInterface;
class VideoTrackSourceInterface;
}  // namespace webrtc

namespace zelvo {

class RenderInterface;
class VideoCaptureInterface;
class VideoFrameCallback;
class ZVAudioFrameListener;
class ZVTrackInfoChangedListener;
class ZVVideoFrameListener;

// The one record that describes a track inside the library: identity and
// configuration, state, statistics, and the track's kit handles, sinks,
// capturer, renderer and listeners. It has no lock; see the callers for who
// writes which field on which thread.
//
// A record owns its texts, statistics, sink shares and one reference on each
// kit handle, the capturer and the renderer; it never owns the listeners or
// the render callback. Copying adds one reference per handle.
struct ZVTrackInfo {
  ZVTrackInfo();
  ZVTrackInfo(const ZVTrackInfo& other);
  ZVTrackInfo& operator=(const ZVTrackInfo& other);
  // Detaches the sinks from the kit tracks before releasing anything, so the
  // kit tracks deliver nothing more to them.
  ~ZVTrackInfo();

  std::string track_id;
  std::string local_id;
  std::string user_id;
  std::string kind;  // "audio" or "video"
  std::string tag;
  // SSRCs of the published sender's encodings, one per simulcast layer, in the
  // sender's order; written by the publishing connection.
  std::vector<uint32_t> ssrcs;
  std::string rtp_params;
  bool master = false;
  bool muted = false;
  int32_t source_type = -1;  // ZVTrackSourceType
  int32_t encode_width = 0;
  int32_t encode_height = 0;
  int32_t encode_frame_rate = 0;
  int32_t encode_bitrate_kbps = 0;
  int32_t capture_width = 0;
  int32_t capture_height = 0;
  int32_t capture_frame_rate = 0;
  int32_t sample_rate = 0;
  int32_t channel_count = 0;
  int32_t bits_per_sample = 0;
  int32_t audio_bitrate_kbps = 0;
  int32_t side = 0;  // 1 published by this client, 2 remote
  int32_t state =
      0;  // 1 published, 2 unpublished, 3 subscribed, 4 unsubscribed
  ZVTrackStatistics stats;
  std::vector<ZVTrackStatistics> layer_stats;
  bool connected = false;
  bool multi_stream = false;
  bool destroyed = false;
  bool result_reported = false;
  ZVTrackInfoChangedListener* info_changed_listener = nullptr;
  VideoFrameCallback* render_callback = nullptr;
  ZVAudioFrameListener* audio_frame_listener = nullptr;
  ZVVideoFrameListener* video_frame_listener = nullptr;
  rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> video_source;
  rtc::scoped_refptr<webrtc::AudioSourceInterface> audio_source;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> video_track;
  rtc::scoped_refptr<webrtc::AudioTrackInterface> audio_track;
  // The remote track's VideoSink and AudioSink, held through the kit sink
  // interfaces they implement (the sink classes live in a layer above this
  // one); std::static_pointer_cast gives back the sink class.
  std::shared_ptr<rtc::VideoSinkInterface<webrtc::VideoFrame>> video_sink;
  std::shared_ptr<webrtc::AudioTrackSinkInterface> audio_sink;
  rtc::scoped_refptr<VideoCaptureInterface> capturer;
  rtc::scoped_refptr<RenderInterface> renderer;
};

// A new heap record with the source's identity, configuration, state, flags,
// listeners and handles (one new reference or share each) and the source's
// video profile; the rest of the statistics and the layer list stay at their
// defaults. A null source gives a default record. The caller owns the result.
ZVTrackInfo* CloneTrackInfo(const ZVTrackInfo* source);

// Destroys and frees a heap record; null is ignored.
void DeleteTrackInfo(ZVTrackInfo* record);

// Destroys and frees every record of the list, skipping null entries, and
// empties it.
void ClearTrackInfoList(std::list<ZVTrackInfo*>& list);

}  // namespace zelvo

#endif  // SRC_COMMON_ZV_TRACK_INFO_H_
