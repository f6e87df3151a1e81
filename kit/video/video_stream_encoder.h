#ifndef VIDEO_VIDEO_STREAM_ENCODER_H_
#define VIDEO_VIDEO_STREAM_ENCODER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "absl/types/optional.h"
#include "api/rtp_parameters.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "api/video/video_source_interface.h"
#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_encoder.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "api/video_codecs/video_stream.h"
#include "rtc_base/critical_section.h"
#include "rtc_base/task_queue.h"

namespace webrtc {

// The encoding side of one video send stream: takes frames from the track,
// and on its own "EncoderQueue" (re)configures the encoder for the input
// size and layer count, splits the target bitrate over the layers, asks for
// key frames on request and hands encoded frames to the sink there.
class VideoStreamEncoder : public rtc::VideoSinkInterface<VideoFrame>,
                           public EncodedImageCallback {
 public:
  struct Settings {
    VideoEncoderFactory* encoder_factory = nullptr;
    SdpVideoFormat format = SdpVideoFormat("H264");
    // 1, or 3 for legacy simulcast.
    size_t num_layers = 1;
    int max_framerate = 30;
    int max_qp = 56;
    size_t max_payload_size = 1200;
    bool is_screencast = false;
  };

  struct LayerStats {
    int width = 0;
    int height = 0;
    int64_t frames_encoded = 0;
    int64_t key_frames_encoded = 0;
    int64_t qp_sum = 0;
    int64_t bytes_encoded = 0;
  };

  struct Stats {
    Stats();
    Stats(const Stats&);
    ~Stats();
    std::string encoder_implementation_name;
    double input_frame_rate = 0;
    int64_t frames_encoded = 0;
    // The encoder was still busy with the previous frame.
    int64_t frames_dropped_by_capture = 0;
    // The encoder skipped the frame to hold its rate.
    int64_t frames_dropped_by_encoder = 0;
    // Over the frame-rate limit.
    int64_t frames_dropped_by_rate_limiter = 0;
    int64_t total_encode_time_ms = 0;
    std::vector<LayerStats> layers;
  };

  // |sink| is called on the encoder queue and must outlive this object.
  VideoStreamEncoder(const Settings& settings, EncodedImageCallback* sink);
  // Detaches from the source and waits for an encode in progress.
  ~VideoStreamEncoder() override;

  // Attaches to |source| (null detaches). Every |preference| caps the
  // frame rate at the configured maximum; with no CPU or quality
  // adaptation in this encoder, none lowers the size or the rate below it.
  void SetSource(rtc::VideoSourceInterface<VideoFrame>* source,
                 DegradationPreference preference);
  // Target for all layers together; |max_top_layer_bps| caps the top one.
  void SetRates(int target_bps, absl::optional<int> max_top_layer_bps);
  // A PLI or FIR arrived.
  void SendKeyFrame();
  // The application's SEI user data for the coming H.264 images: -1 every
  // image, n > 0 the next n, anything else (or empty content) none. Takes
  // the place of a running request.
  void UpdateSeiInfo(absl::optional<int> sei_times,
                     const std::string& sei_content,
                     const std::string& sei_uuid);

  Stats GetStats() const;
  // The configured layers, lowest first (empty before the first frame).
  std::vector<VideoStream> GetLayers() const;

  // From the track, on the capture thread.
  void OnFrame(const VideoFrame& frame) override;

 private:
  // EncodedImageCallback, on the encoder queue.
  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* codec_specific_info,
                        const RTPFragmentationHeader* fragmentation) override;
  void OnDroppedFrame(DropReason reason) override;
  // Whether this image takes the SEI; counts a limited request down.
  bool TakeSeiOnQueue();

  void EncodeOnQueue(const VideoFrame& frame);
  bool ReconfigureOnQueue(int width, int height);
  void ApplyRatesOnQueue();

  const Settings settings_;
  EncodedImageCallback* const sink_;

  rtc::CriticalSection source_crit_;
  rtc::VideoSourceInterface<VideoFrame>* source_ = nullptr;

  std::atomic<int> pending_frames_{0};
  std::atomic<bool> key_frame_requested_{true};

  mutable rtc::CriticalSection stats_crit_;
  Stats stats_;
  std::vector<int64_t> input_times_ms_;

  // Encoder queue state.
  std::unique_ptr<VideoEncoder> encoder_;
  std::vector<VideoStream> layers_;
  int configured_width_ = 0;
  int configured_height_ = 0;
  int target_bps_ = 300000;
  absl::optional<int> max_top_layer_bps_;
  int64_t last_encoded_ms_ = -1;
  const bool is_h264_;
  int sei_times_ = 0;
  std::string sei_content_;
  std::string sei_uuid_;
  int64_t encode_start_ms_ = 0;

  // Last: destroyed first, so no task runs on a half-destroyed encoder.
  std::unique_ptr<rtc::TaskQueue> encoder_queue_;
};

}  // namespace webrtc

#endif  // VIDEO_VIDEO_STREAM_ENCODER_H_
