/*
 * Declares the Opus decoder, which owns one libopus decoder whose state runs from call to call, so
 * each stream needs its own instance.
 */
#ifndef MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DECODER_OPUS_H_
#define MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DECODER_OPUS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/audio_codecs/audio_decoder.h"

// Declared here so that users of this header don't need opus.h.
struct OpusDecoder;

namespace webrtc {

// Opus at 48 kHz over libopus, with in-band FEC and concealment.
class AudioDecoderOpusImpl : public AudioDecoder {
 public:
  // Null unless num_channels is 1 or 2 and libopus succeeds.
  static std::unique_ptr<AudioDecoderOpusImpl> Create(size_t num_channels);
  ~AudioDecoderOpusImpl() override;

  int Decode(const uint8_t* encoded,
             size_t encoded_len,
             int16_t* decoded,
             size_t max_decoded_samples,
             SpeechType* speech_type) override;
  // Returns -1 when the packet carries no FEC or the output is too small for its duration.
  int DecodeRedundant(const uint8_t* encoded,
                      size_t encoded_len,
                      int16_t* decoded,
                      size_t max_decoded_samples,
                      SpeechType* speech_type) override;
  bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const override;
  // Returns the samples written over all channels, 0 on failure.
  int DecodePlc(size_t samples_per_channel,
                int16_t* decoded,
                size_t max_decoded_samples) override;
  // Samples per channel at 48 kHz, negative for an unreadable packet.
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  void Reset() override;
  int SampleRateHz() const override;
  size_t Channels() const override;

 private:
  AudioDecoderOpusImpl(OpusDecoder* decoder, size_t num_channels);

  OpusDecoder* const decoder_;
  const size_t num_channels_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DECODER_OPUS_H_
