#ifndef AUDIO_AUDIO_SEND_ENCODER_H_
#define AUDIO_AUDIO_SEND_ENCODER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "absl/types/optional.h"
#include "api/audio_codecs/audio_encoder_factory.h"
#include "api/audio_codecs/audio_format.h"
#include "api/scoped_refptr.h"
#include "audio/audio_transport_impl.h"
#include "common_audio/resampler/include/push_resampler.h"
#include "rtc_base/critical_section.h"
#include "rtc_base/task_queue.h"

namespace webrtc {

// The encoding side of one audio send stream: takes processed capture,
// brings it to the encoder's rate and channels, and on its own
// "AudioEncoderQueue" encodes it (Opus, wrapped in RED when a RED payload
// type is given), handing each payload to the packet callback there.
class AudioSendEncoder : public AudioTransportImpl::CaptureSink {
 public:
  struct Config {
    Config();
    Config(const Config&);
    ~Config();
    rtc::scoped_refptr<AudioEncoderFactory> encoder_factory;
    int payload_type = 111;
    SdpAudioFormat format = SdpAudioFormat("opus", 48000, 2);
    absl::optional<int> red_payload_type;
  };

  // (payload, RTP timestamp, payload type), on the encoder queue.
  using PacketCallback =
      std::function<void(rtc::ArrayView<const uint8_t>, uint32_t, int)>;

  struct Stats {
    int64_t packets_encoded = 0;
    // Packets that carried a redundant block.
    int64_t redundant_packets = 0;
    int64_t bytes_encoded = 0;
    int target_bitrate_bps = 0;
  };

  // Null when the factory makes no encoder for the format.
  static std::unique_ptr<AudioSendEncoder> Create(const Config& config,
                                                  PacketCallback callback);
  ~AudioSendEncoder() override;

  // The network's target; |max_bitrate_bps| (the sender's encoding
  // parameter) caps it.
  void SetTargetBitrate(int target_bps, absl::optional<int> max_bitrate_bps);
  // A muted (disabled) track sends silence.
  void SetMuted(bool muted);
  Stats GetStats() const;

  void OnProcessedCapture(const int16_t* samples,
                          size_t samples_per_channel,
                          size_t num_channels,
                          int sample_rate_hz) override;

 private:
  AudioSendEncoder(std::unique_ptr<AudioEncoder> encoder,
                   PacketCallback callback);
  void EncodeOnQueue(std::vector<int16_t> block);

  const PacketCallback callback_;
  std::atomic<bool> muted_{false};

  // Capture thread.
  PushResampler<int16_t> resampler_;
  std::vector<int16_t> remixed_;

  mutable rtc::CriticalSection stats_crit_;
  Stats stats_;

  // Encoder queue.
  std::unique_ptr<AudioEncoder> encoder_;
  rtc::Buffer encoded_;
  uint32_t encoder_timestamp_ = 0;

  std::unique_ptr<rtc::TaskQueue> encoder_queue_;
};

}  // namespace webrtc

#endif  // AUDIO_AUDIO_SEND_ENCODER_H_
