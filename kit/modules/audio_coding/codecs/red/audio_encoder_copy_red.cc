/*
 * Wraps a speech encoder and packs its output into RFC 2198 payloads. EncodeImpl runs the inner
 * encoder into a scratch buffer, decides whether the frame saved from the last packet can travel
 * along, appends headers and blocks to the caller's buffer, then saves the new frame for the next
 * call. That saved frame and its info link one call to the next, and Reset drops them. The
 * remaining overrides pass straight through to the speech encoder.
 */
#include "modules/audio_coding/codecs/red/audio_encoder_copy_red.h"

#include <string.h>

#include "rtc_base/checks.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kRedHeaderLength = 4;
constexpr size_t kRedLastHeaderLength = 1;
// The block length field has 10 bits, so a redundant block can hold at most 1023 bytes. The strict
// comparison in EncodeImpl ensures this by keeping the sum of both frames below 1024; header bytes
// are not counted.
constexpr size_t kMaxRedPayloadBytes = 1024;
// Largest value of the 14-bit offset field, 16383 ticks, which is about 341 ms at a 48 kHz RTP
// clock.
constexpr uint32_t kMaxTimestampOffset = (1 << 14) - 1;
constexpr size_t kStatsEveryFrames = 300;

}  // namespace

AudioEncoderCopyRed::Config::Config() = default;
AudioEncoderCopyRed::Config::Config(Config&&) = default;
AudioEncoderCopyRed::Config::~Config() = default;

AudioEncoderCopyRed::AudioEncoderCopyRed(Config&& config)
    : speech_encoder_(std::move(config.speech_encoder)),
      red_payload_type_(config.payload_type) {
  RTC_CHECK(speech_encoder_ != nullptr);
}

AudioEncoderCopyRed::~AudioEncoderCopyRed() = default;

AudioEncoder::EncodedInfo AudioEncoderCopyRed::EncodeImpl(
    uint32_t rtp_timestamp,
    rtc::ArrayView<const int16_t> audio,
    rtc::Buffer* encoded) {
  primary_encoded_.Clear();
  EncodedInfo info =
      speech_encoder_->Encode(rtp_timestamp, audio, &primary_encoded_);
  // With no output there is no packet to build. The caller's buffer and the saved frame stay
  // untouched, so the next packet may still repeat that older frame if its offset fits.
  if (info.encoded_bytes == 0)
    return info;
  RTC_CHECK(info.redundant.empty())
      << "the speech encoder must not be a RED encoder";
  ++frames_;

  // Unsigned subtraction stays right across a timestamp wrap: 0x00000100 after 0xFFFFFF00 gives
  // 512. A small step backwards gives a huge value, which fails the limit below.
  const uint32_t timestamp_offset =
      info.encoded_timestamp - previous_info_.encoded_timestamp;
  const bool with_redundancy =
      !previous_payload_.empty() &&
      previous_payload_.size() + info.encoded_bytes < kMaxRedPayloadBytes &&
      timestamp_offset <= kMaxTimestampOffset;

  // The payload is appended after bytes already in the buffer. The write pointer is taken only
  // after SetSize, since growing can move the storage.
  const size_t offset = encoded->size();
  const size_t header_length = with_redundancy
                                   ? kRedHeaderLength + kRedLastHeaderLength
                                   : kRedLastHeaderLength;
  const size_t total = header_length +
                       (with_redundancy ? previous_payload_.size() : 0) +
                       info.encoded_bytes;
  encoded->SetSize(offset + total);
  uint8_t* out = encoded->data() + offset;
  if (with_redundancy) {
    const size_t previous_length = previous_payload_.size();
    out[0] = 0x80 | static_cast<uint8_t>(previous_info_.payload_type);
    // Packs the 14-bit offset and the top two length bits; out[3] takes the low eight. Offset 960
    // and length 300 give 3840 | 1 = 0x0F01, so bytes 1 to 3 are 0x0F, 0x01, 0x2C.
    const uint16_t offset_and_length =
        static_cast<uint16_t>((timestamp_offset << 2) | (previous_length >> 8));
    out[1] = static_cast<uint8_t>(offset_and_length >> 8);
    out[2] = static_cast<uint8_t>(offset_and_length & 0xFF);
    out[3] = static_cast<uint8_t>(previous_length & 0xFF);
    out[4] = static_cast<uint8_t>(info.payload_type & 0x7F);
    memcpy(out + header_length, previous_payload_.data(), previous_length);
    memcpy(out + header_length + previous_length, primary_encoded_.data(),
           info.encoded_bytes);
  } else {
    out[0] = static_cast<uint8_t>(info.payload_type & 0x7F);
    memcpy(out + header_length, primary_encoded_.data(), info.encoded_bytes);
  }

  EncodedInfo result = info;
  result.payload_type = red_payload_type_;
  result.encoded_bytes = total;
  // The new frame is listed first here, although its block comes last in the payload.
  result.redundant.push_back(info);
  if (with_redundancy)
    result.redundant.push_back(previous_info_);

  // Must follow the copies above, which still read the older frame. Saving the bare frame rather
  // than the whole payload keeps redundancy one level deep.
  previous_payload_.SetData(primary_encoded_.data(), info.encoded_bytes);
  previous_info_ = info;
  last_had_redundancy_ = with_redundancy;

  if (frames_ % kStatsEveryFrames == 0) {
    RTC_LOG(LS_VERBOSE) << "audio RED stats: add second "
                        << (with_redundancy ? 1 : 0) << ",add tertiary " << 0
                        << ",frame size " << total;
  }
  return result;
}

void AudioEncoderCopyRed::Reset() {
  speech_encoder_->Reset();
  // The empty payload is what rules out redundancy for the next packet, which then has a one-byte
  // header and the new frame alone.
  previous_payload_.Clear();
  previous_info_ = EncodedInfoLeaf();
}

int AudioEncoderCopyRed::SampleRateHz() const {
  return speech_encoder_->SampleRateHz();
}

size_t AudioEncoderCopyRed::NumChannels() const {
  return speech_encoder_->NumChannels();
}

int AudioEncoderCopyRed::RtpTimestampRateHz() const {
  return speech_encoder_->RtpTimestampRateHz();
}

size_t AudioEncoderCopyRed::Num10MsFramesInNextPacket() const {
  return speech_encoder_->Num10MsFramesInNextPacket();
}

size_t AudioEncoderCopyRed::Max10MsFramesInAPacket() const {
  return speech_encoder_->Max10MsFramesInAPacket();
}

int AudioEncoderCopyRed::GetTargetBitrate() const {
  return speech_encoder_->GetTargetBitrate();
}

bool AudioEncoderCopyRed::SetFec(bool enable) {
  return speech_encoder_->SetFec(enable);
}

bool AudioEncoderCopyRed::SetDtx(bool enable) {
  return speech_encoder_->SetDtx(enable);
}

bool AudioEncoderCopyRed::SetApplication(Application application) {
  return speech_encoder_->SetApplication(application);
}

void AudioEncoderCopyRed::SetMaxPlaybackRate(int frequency_hz) {
  speech_encoder_->SetMaxPlaybackRate(frequency_hz);
}

void AudioEncoderCopyRed::OnReceivedUplinkPacketLossFraction(float fraction) {
  speech_encoder_->OnReceivedUplinkPacketLossFraction(fraction);
}

void AudioEncoderCopyRed::OnReceivedUplinkBandwidth(
    int target_audio_bitrate_bps,
    absl::optional<int64_t> bwe_period_ms) {
  speech_encoder_->OnReceivedUplinkBandwidth(target_audio_bitrate_bps,
                                             bwe_period_ms);
}

void AudioEncoderCopyRed::OnReceivedTargetAudioBitrate(int target_bps) {
  speech_encoder_->OnReceivedTargetAudioBitrate(target_bps);
}

}  // namespace webrtc
