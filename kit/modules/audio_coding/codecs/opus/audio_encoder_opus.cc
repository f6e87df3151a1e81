/*
 * Gathers 10 ms blocks until a whole Opus frame is there, then encodes it into one packet. FromSdp
 * turns the negotiated parameters into a config, Create opens the libopus encoder, and the
 * constructor applies the config. SetFec, SetDtx and SetMaxPlaybackRate change the stored config
 * and send it again whole, while the application and the expected packet loss go straight to
 * libopus and aren't stored. Nothing here locks, so calls must not overlap.
 */
#include "modules/audio_coding/codecs/opus/audio_encoder_opus.h"

#include <opus.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kMaxPacketBytes = 1500;
constexpr int kSamplesPer10MsPerChannel =
    AudioEncoderOpusImpl::kSampleRateHz / 100;

// Reads a parameter as a whole decimal number; a missing, empty or partly numeric value such as
// "20ms" gives nullopt, so the caller's default stands.
absl::optional<int> IntParameter(const SdpAudioFormat& format,
                                 const char* name) {
  auto it = format.parameters.find(name);
  if (it == format.parameters.end())
    return absl::nullopt;
  char* end = nullptr;
  const long value = strtol(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end != '\0')
    return absl::nullopt;
  // Clamped so that the value fits an int; negative numbers all become -1.
  return static_cast<int>(std::max(-1L, std::min(value, 100000000L)));
}

}  // namespace

// Before C++17 these need a definition outside the class, since std::min and std::max take them by
// reference.
constexpr int AudioEncoderOpusImpl::kSampleRateHz;
constexpr int AudioEncoderOpusImpl::kMinBitrateBps;
constexpr int AudioEncoderOpusImpl::kMaxBitrateBps;

absl::optional<AudioEncoderOpusConfig> AudioEncoderOpusConfig::FromSdp(
    const SdpAudioFormat& format) {
  if (strcasecmp(format.name.c_str(), "opus") != 0 ||
      format.clockrate_hz != 48000 || format.num_channels != 2) {
    return absl::nullopt;
  }
  AudioEncoderOpusConfig config;
  config.num_channels = IntParameter(format, "stereo").value_or(0) == 1 ? 2 : 1;
  config.fec_enabled = IntParameter(format, "useinbandfec").value_or(0) == 1;
  config.dtx_enabled = IntParameter(format, "usedtx").value_or(0) == 1;
  config.cbr = IntParameter(format, "cbr").value_or(0) == 1;
  // Depends on the channel count set above. A maxaveragebitrate then replaces it within the
  // limits: 1000 becomes 6000.
  config.bitrate_bps = config.num_channels == 2 ? 64000 : 32000;
  if (absl::optional<int> rate = IntParameter(format, "maxaveragebitrate")) {
    config.bitrate_bps =
        std::max(AudioEncoderOpusImpl::kMinBitrateBps,
                 std::min(*rate, AudioEncoderOpusImpl::kMaxBitrateBps));
  }
  if (absl::optional<int> rate = IntParameter(format, "maxplaybackrate")) {
    // Zero or less is ignored and 48000 stays.
    if (*rate > 0)
      config.max_playback_rate_hz = *rate;
  }
  if (absl::optional<int> ptime = IntParameter(format, "ptime")) {
    // Opus frames are 10, 20, 40 or 60 ms.
    for (int size : {10, 20, 40, 60}) {
      // The last size that fits wins: 30 gives 20, 120 gives 60, and 5 fits none and leaves the
      // default of 20.
      if (*ptime >= size)
        config.frame_size_ms = size;
    }
  }
  return config;
}

std::unique_ptr<AudioEncoderOpusImpl> AudioEncoderOpusImpl::Create(
    const AudioEncoderOpusConfig& config,
    int payload_type) {
  if (config.num_channels < 1 || config.num_channels > 2)
    return nullptr;
  int error = 0;
  OpusEncoder* encoder =
      opus_encoder_create(kSampleRateHz, static_cast<int>(config.num_channels),
                          OPUS_APPLICATION_VOIP, &error);
  if (encoder == nullptr || error != OPUS_OK) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioEncoderOpusImpl opus_encoder_create "
                      << "failed: " << error;
    return nullptr;
  }
  return std::unique_ptr<AudioEncoderOpusImpl>(
      new AudioEncoderOpusImpl(config, payload_type, encoder));
}

AudioEncoderOpusImpl::AudioEncoderOpusImpl(const AudioEncoderOpusConfig& config,
                                           int payload_type,
                                           OpusEncoder* encoder)
    : config_(config), payload_type_(payload_type), encoder_(encoder) {
  ApplyConfig();
}

AudioEncoderOpusImpl::~AudioEncoderOpusImpl() {
  opus_encoder_destroy(encoder_);
}

void AudioEncoderOpusImpl::ApplyConfig() {
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(config_.bitrate_bps));
  opus_encoder_ctl(encoder_, OPUS_SET_INBAND_FEC(config_.fec_enabled ? 1 : 0));
  opus_encoder_ctl(encoder_, OPUS_SET_DTX(config_.dtx_enabled ? 1 : 0));
  opus_encoder_ctl(encoder_, OPUS_SET_VBR(config_.cbr ? 0 : 1));
  int bandwidth = OPUS_BANDWIDTH_FULLBAND;
  // The rate is rounded up to the nearest bandwidth that covers it: 16000 gives wideband, 22050
  // superwideband, and anything above 24000 fullband.
  if (config_.max_playback_rate_hz <= 8000)
    bandwidth = OPUS_BANDWIDTH_NARROWBAND;
  else if (config_.max_playback_rate_hz <= 12000)
    bandwidth = OPUS_BANDWIDTH_MEDIUMBAND;
  else if (config_.max_playback_rate_hz <= 16000)
    bandwidth = OPUS_BANDWIDTH_WIDEBAND;
  else if (config_.max_playback_rate_hz <= 24000)
    bandwidth = OPUS_BANDWIDTH_SUPERWIDEBAND;
  opus_encoder_ctl(encoder_, OPUS_SET_MAX_BANDWIDTH(bandwidth));
}

int AudioEncoderOpusImpl::SampleRateHz() const {
  return kSampleRateHz;
}

size_t AudioEncoderOpusImpl::NumChannels() const {
  return config_.num_channels;
}

size_t AudioEncoderOpusImpl::Num10MsFramesInNextPacket() const {
  return config_.frame_size_ms / 10;
}

size_t AudioEncoderOpusImpl::Max10MsFramesInAPacket() const {
  return 6;
}

int AudioEncoderOpusImpl::GetTargetBitrate() const {
  return config_.bitrate_bps;
}

void AudioEncoderOpusImpl::Reset() {
  opus_encoder_ctl(encoder_, OPUS_RESET_STATE);
  // Half-gathered audio is dropped too, and the next block then sets a new first timestamp.
  input_.clear();
  ApplyConfig();
}

bool AudioEncoderOpusImpl::SetFec(bool enable) {
  config_.fec_enabled = enable;
  ApplyConfig();
  return true;
}

bool AudioEncoderOpusImpl::SetDtx(bool enable) {
  config_.dtx_enabled = enable;
  ApplyConfig();
  return true;
}

// libopus refuses a different application once it has encoded a frame, until a reset, so this can
// return false.
bool AudioEncoderOpusImpl::SetApplication(Application application) {
  return opus_encoder_ctl(
             encoder_, OPUS_SET_APPLICATION(application == Application::kSpeech
                                                ? OPUS_APPLICATION_VOIP
                                                : OPUS_APPLICATION_AUDIO)) ==
         OPUS_OK;
}

void AudioEncoderOpusImpl::SetMaxPlaybackRate(int frequency_hz) {
  config_.max_playback_rate_hz = frequency_hz;
  ApplyConfig();
}

// libopus spends bits on in-band FEC only when the expected loss is above zero, so SetFec alone
// isn't enough. The percentage is cut, not rounded: 0.057 gives 5.
void AudioEncoderOpusImpl::OnReceivedUplinkPacketLossFraction(float fraction) {
  const int percent =
      static_cast<int>(std::max(0.f, std::min(fraction, 1.f)) * 100);
  opus_encoder_ctl(encoder_, OPUS_SET_PACKET_LOSS_PERC(percent));
}

void AudioEncoderOpusImpl::OnReceivedTargetAudioBitrate(int target_bps) {
  config_.bitrate_bps =
      std::max(kMinBitrateBps, std::min(target_bps, kMaxBitrateBps));
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(config_.bitrate_bps));
}

AudioEncoder::EncodedInfo AudioEncoderOpusImpl::EncodeImpl(
    uint32_t rtp_timestamp,
    rtc::ArrayView<const int16_t> audio,
    rtc::Buffer* encoded) {
  EncodedInfo info;
  const size_t block_samples = kSamplesPer10MsPerChannel * config_.num_channels;
  // Counted over all channels: 480 samples for mono, 960 for stereo.
  if (audio.size() != block_samples) {
    RTC_LOG(LS_WARNING) << "webrtc::AudioEncoderOpusImpl expects 10 ms blocks "
                        << "of " << block_samples << " samples, got "
                        << audio.size();
    return info;
  }
  // The packet carries the time of its first block, not of the one that completes it.
  if (input_.empty())
    first_timestamp_ = rtp_timestamp;
  input_.insert(input_.end(), audio.begin(), audio.end());
  // Zero encoded bytes tell the caller that the frame isn't full yet; at 20 ms every second block
  // completes one.
  if (input_.size() < block_samples * Num10MsFramesInNextPacket())
    return info;

  // The packet is appended after what the buffer already holds; room for the largest one is
  // reserved here and trimmed to the real size below.
  const size_t offset = encoded->size();
  encoded->SetSize(offset + kMaxPacketBytes);
  const int frame_samples =
      static_cast<int>(input_.size() / config_.num_channels);
  const opus_int32 bytes =
      opus_encode(encoder_, input_.data(), frame_samples,
                  encoded->data() + offset, kMaxPacketBytes);
  // Cleared before the error check, so a failed frame is lost. If it stayed, a 20 ms setup would
  // hand libopus 30 ms next time, which isn't a valid frame size.
  input_.clear();
  if (bytes < 0) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioEncoderOpusImpl opus_encode failed: "
                      << bytes;
    encoded->SetSize(offset);
    return info;
  }
  // DTX sends nothing for silence beyond a 1- or 2-byte packet.
  const bool dtx_silence = config_.dtx_enabled && bytes <= 2;
  // A silence packet is cut from the buffer, but its timestamp and payload type are still
  // reported, with speech set to false.
  encoded->SetSize(offset + (dtx_silence ? 0 : bytes));
  info.encoded_bytes = dtx_silence ? 0 : static_cast<size_t>(bytes);
  info.encoded_timestamp = first_timestamp_;
  info.payload_type = payload_type_;
  info.send_even_if_empty = true;
  info.speech = !dtx_silence;
  info.encoder_type = CodecType::kOpus;
  return info;
}

}  // namespace webrtc
