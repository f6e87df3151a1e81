/*
 * Turns processed capture into encoded packets in two stages. The capture call remixes a block to
 * the encoder's channels, resamples it to the encoder's rate, silences it when muted and posts it
 * to the task queue. There it is encoded and the payload goes to the packet callback. Bitrate
 * changes pass through the same queue, so they fall between blocks, and the statistics are shared
 * under stats_crit_.
 */
#include "audio/audio_send_encoder.h"

#include <algorithm>

#include "common_audio/include/audio_util.h"
#include "modules/audio_coding/codecs/red/audio_encoder_copy_red.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"

namespace webrtc {

AudioSendEncoder::Config::Config() = default;
AudioSendEncoder::Config::Config(const Config&) = default;
AudioSendEncoder::Config::~Config() = default;

std::unique_ptr<AudioSendEncoder> AudioSendEncoder::Create(
    const Config& config,
    PacketCallback callback) {
  if (config.encoder_factory == nullptr || !callback)
    return nullptr;
  std::unique_ptr<AudioEncoder> encoder =
      config.encoder_factory->MakeAudioEncoder(config.payload_type,
                                               config.format);
  if (encoder == nullptr) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioSendEncoder no encoder for "
                      << config.format.ToString();
    return nullptr;
  }
  // RED wraps the speech encoder, so the rest of the class drives a single AudioEncoder either
  // way.
  if (config.red_payload_type) {
    AudioEncoderCopyRed::Config red;
    red.payload_type = *config.red_payload_type;
    red.speech_encoder = std::move(encoder);
    encoder = std::make_unique<AudioEncoderCopyRed>(std::move(red));
  }
  return std::unique_ptr<AudioSendEncoder>(
      new AudioSendEncoder(std::move(encoder), std::move(callback)));
}

AudioSendEncoder::AudioSendEncoder(std::unique_ptr<AudioEncoder> encoder,
                                   PacketCallback callback)
    : callback_(std::move(callback)),
      encoder_(std::move(encoder)),
      encoder_queue_(std::make_unique<rtc::TaskQueue>("AudioEncoderQueue")) {
  rtc::CritScope lock(&stats_crit_);
  stats_.target_bitrate_bps = encoder_->GetTargetBitrate();
}

// Queued tasks hold a raw this, so the queue has to end before the members they use.
AudioSendEncoder::~AudioSendEncoder() {
  // Dropping unrun blocks is fine; the encoder goes with the queue's end.
  encoder_queue_.reset();
}

void AudioSendEncoder::SetTargetBitrate(int target_bps,
                                        absl::optional<int> max_bitrate_bps) {
  // A target of 64000 with a maximum of 32000 gives 32000.
  const int bitrate =
      max_bitrate_bps ? std::min(target_bps, *max_bitrate_bps) : target_bps;
  encoder_queue_->PostTask([this, bitrate] {
    encoder_->OnReceivedTargetAudioBitrate(bitrate);
    rtc::CritScope lock(&stats_crit_);
    // Read back from the encoder, which may settle on a rate other than the one requested.
    stats_.target_bitrate_bps = encoder_->GetTargetBitrate();
  });
}

void AudioSendEncoder::SetMuted(bool muted) {
  muted_ = muted;
}

AudioSendEncoder::Stats AudioSendEncoder::GetStats() const {
  rtc::CritScope lock(&stats_crit_);
  return stats_;
}

void AudioSendEncoder::OnProcessedCapture(const int16_t* samples,
                                          size_t samples_per_channel,
                                          size_t num_channels,
                                          int sample_rate_hz) {
  const size_t channels = encoder_->NumChannels();
  const int rate = encoder_->SampleRateHz();
  // Channels first, at the capture rate.
  remixed_.resize(samples_per_channel * channels);
  if (num_channels == channels) {
    std::copy(samples, samples + remixed_.size(), remixed_.begin());
  } else if (num_channels == 2 && channels == 1) {
    DownmixStereoToMono(samples, samples_per_channel, remixed_.data());
  } else if (num_channels == 1 && channels == 2) {
    UpmixMonoToStereo(samples, samples_per_channel, remixed_.data());
  } else {
    // Other layouts, such as 6 channels into 2, are dropped: nothing is posted and the encoder
    // timestamp stands still.
    return;
  }
  // Sized for 10 ms: at 48000 Hz that is 480 samples per channel, 960 for stereo.
  std::vector<int16_t> block(static_cast<size_t>(rate / 100) * channels);
  if (sample_rate_hz == rate) {
    // The block takes the length of the capture here, so callers have to deliver 10 ms at a time.
    block = remixed_;
  } else if (resampler_.InitializeIfNeeded(sample_rate_hz, rate, channels) !=
                 0 ||
             resampler_.Resample(remixed_.data(), remixed_.size(), block.data(),
                                 block.size()) !=
                 static_cast<int>(block.size())) {
    return;
  }
  // Muting zeroes the samples but still posts the block, so encoding and timestamps carry on.
  if (muted_)
    std::fill(block.begin(), block.end(), 0);
  encoder_queue_->PostTask([this, block = std::move(block)]() mutable {
    EncodeOnQueue(std::move(block));
  });
}

void AudioSendEncoder::EncodeOnQueue(std::vector<int16_t> block) {
  encoded_.Clear();
  const AudioEncoder::EncodedInfo info =
      encoder_->Encode(encoder_timestamp_, block, &encoded_);
  // Advances even when no packet comes out, by 480 per block at a 48000 Hz RTP clock. The unsigned
  // sum wraps, as RTP timestamps do.
  encoder_timestamp_ +=
      static_cast<uint32_t>(encoder_->RtpTimestampRateHz() / 100);
  // An encoder may collect several blocks first; a 20 ms packet needs two.
  if (info.encoded_bytes == 0)
    return;
  {
    // This scope closes before the callback, which therefore runs without the lock.
    rtc::CritScope lock(&stats_crit_);
    ++stats_.packets_encoded;
    stats_.bytes_encoded += info.encoded_bytes;
    if (info.redundant.size() > 1)
      ++stats_.redundant_packets;
  }
  // The view points into encoded_, which the next block clears, so the callback must copy whatever
  // it keeps.
  callback_(rtc::ArrayView<const uint8_t>(encoded_.data(), encoded_.size()),
            info.encoded_timestamp, info.payload_type);
}

}  // namespace webrtc
