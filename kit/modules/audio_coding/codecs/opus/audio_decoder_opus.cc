/*
 * Decodes Opus packets to interleaved 16-bit samples at 48 kHz through one libopus decoder.
 * Decode, DecodeRedundant and DecodePlc all advance that decoder's history, so they must be called
 * in playout order, with FEC or concealment for a gap run before the packet that follows it.
 * PacketHasFec and PacketDuration only parse the bytes and leave the history alone. Output limits
 * and decode results count samples over all channels, while durations and the libopus calls count
 * per channel.
 */
#include "modules/audio_coding/codecs/opus/audio_decoder_opus.h"

#include <opus.h>

#include <algorithm>

namespace webrtc {
namespace {
constexpr int kSampleRateHz = 48000;
// A packet never carries more than 120 ms.
constexpr int kMaxFrameSamplesPerChannel = kSampleRateHz * 120 / 1000;
}  // namespace

std::unique_ptr<AudioDecoderOpusImpl> AudioDecoderOpusImpl::Create(
    size_t num_channels) {
  if (num_channels < 1 || num_channels > 2)
    return nullptr;
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(
      kSampleRateHz, static_cast<int>(num_channels), &error);
  if (decoder == nullptr || error != OPUS_OK)
    return nullptr;
  return std::unique_ptr<AudioDecoderOpusImpl>(
      new AudioDecoderOpusImpl(decoder, num_channels));
}

AudioDecoderOpusImpl::AudioDecoderOpusImpl(OpusDecoder* decoder,
                                           size_t num_channels)
    : decoder_(decoder), num_channels_(num_channels) {}

AudioDecoderOpusImpl::~AudioDecoderOpusImpl() {
  opus_decoder_destroy(decoder_);
}

int AudioDecoderOpusImpl::Decode(const uint8_t* encoded,
                                 size_t encoded_len,
                                 int16_t* decoded,
                                 size_t max_decoded_samples,
                                 SpeechType* speech_type) {
  // An empty packet must not reach opus_decode, which takes missing data as a request for
  // concealment.
  if (encoded == nullptr || encoded_len == 0 || encoded_len > 1500)
    return -1;
  // The limit covers all channels: for stereo, 11520 samples allow 5760 frames, the 120 ms
  // maximum.
  const int max_frames = static_cast<int>(std::min<size_t>(
      max_decoded_samples / num_channels_, kMaxFrameSamplesPerChannel));
  const int frames =
      opus_decode(decoder_, encoded, static_cast<opus_int32>(encoded_len),
                  decoded, max_frames, 0);
  if (frames < 0)
    return -1;
  *speech_type = kSpeech;
  return frames * static_cast<int>(num_channels_);
}

// Recovers the audio before this packet from the redundancy inside it; the packet's own audio
// still needs a Decode call afterwards.
int AudioDecoderOpusImpl::DecodeRedundant(const uint8_t* encoded,
                                          size_t encoded_len,
                                          int16_t* decoded,
                                          size_t max_decoded_samples,
                                          SpeechType* speech_type) {
  // Without this check libopus would conceal instead, and the result would pass for recovered
  // audio.
  if (!PacketHasFec(encoded, encoded_len))
    return -1;
  const int duration = PacketDuration(encoded, encoded_len);
  if (duration <= 0 ||
      static_cast<size_t>(duration) * num_channels_ > max_decoded_samples) {
    return -1;
  }
  // The last argument asks for the FEC data. The recovered stretch is as long as the packet
  // itself, 960 frames for 20 ms.
  const int frames =
      opus_decode(decoder_, encoded, static_cast<opus_int32>(encoded_len),
                  decoded, duration, 1);
  if (frames < 0)
    return -1;
  *speech_type = kSpeech;
  return frames * static_cast<int>(num_channels_);
}

bool AudioDecoderOpusImpl::PacketHasFec(const uint8_t* encoded,
                                        size_t encoded_len) const {
  if (encoded == nullptr || encoded_len == 0)
    return false;
  // CELT-only configurations (16 and up) carry no SILK redundancy.
  const int config = encoded[0] >> 3;
  if (config >= 16)
    return false;
  // SILK frames per Opus frame: 10/20 ms -> 1, 40 ms -> 2, 60 ms -> 3.
  const int duration_code = config & 0x03;
  const int silk_frames = duration_code < 2 ? 1 : duration_code - 1;
  // Taken from the packet, which may be stereo even when this decoder outputs mono.
  const int channels = (encoded[0] & 0x04) ? 2 : 1;
  // 48 is the most frames a packet can hold: 120 ms in frames of 2.5 ms.
  const unsigned char* frames[48];
  opus_int16 sizes[48];
  const int count =
      opus_packet_parse(encoded, static_cast<opus_int32>(encoded_len), nullptr,
                        frames, sizes, nullptr);
  if (count <= 0)
    return false;
  // RFC 6716 4.2.3: per channel, the VAD flags then one LBRR flag lead the
  // first byte of each frame's SILK data.
  for (int n = 0; n < count; ++n) {
    // An empty frame has no first byte to test.
    if (sizes[n] <= 0)
      continue;
    for (int k = 0; k < channels; ++k) {
      // With one SILK frame, the first channel's flag is bit 1 (mask 0x40), after one VAD flag,
      // and the second channel's is bit 3 (mask 0x10).
      const int bit = (k + 1) * (silk_frames + 1) - 1;
      if (frames[n][0] & (0x80 >> bit))
        return true;
    }
  }
  return false;
}

int AudioDecoderOpusImpl::DecodePlc(size_t samples_per_channel,
                                    int16_t* decoded,
                                    size_t max_decoded_samples) {
  // The request is cut to what the output can hold. A libopus failure comes back as 0 samples, not
  // as -1 like in Decode.
  const int frames = static_cast<int>(std::min<size_t>(
      samples_per_channel, max_decoded_samples / num_channels_));
  const int written = opus_decode(decoder_, nullptr, 0, decoded, frames, 0);
  return written < 0 ? 0 : written * static_cast<int>(num_channels_);
}

int AudioDecoderOpusImpl::PacketDuration(const uint8_t* encoded,
                                         size_t encoded_len) const {
  if (encoded == nullptr || encoded_len == 0)
    return -1;
  const int samples = opus_packet_get_nb_samples(
      encoded, static_cast<opus_int32>(encoded_len), kSampleRateHz);
  // A libopus error is already negative and passes through unchanged.
  return samples > kMaxFrameSamplesPerChannel ? -1 : samples;
}

// Clears the history that prediction and concealment build on, but keeps the sample rate and
// channel count.
void AudioDecoderOpusImpl::Reset() {
  opus_decoder_ctl(decoder_, OPUS_RESET_STATE);
}

int AudioDecoderOpusImpl::SampleRateHz() const {
  return kSampleRateHz;
}

size_t AudioDecoderOpusImpl::Channels() const {
  return num_channels_;
}

}  // namespace webrtc
