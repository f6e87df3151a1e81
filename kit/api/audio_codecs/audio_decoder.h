#ifndef API_AUDIO_CODECS_AUDIO_DECODER_H_
#define API_AUDIO_CODECS_AUDIO_DECODER_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Decodes packets of one stream; lives on the thread that pulls playout.
class AudioDecoder {
 public:
  enum SpeechType {
    kSpeech = 1,
    kComfortNoise = 2,
  };

  virtual ~AudioDecoder() = default;

  // Decodes |encoded| into |decoded| (room for |max_decoded_samples|
  // interleaved samples). Returns the samples written (all channels), or -1
  // for a packet it cannot decode.
  virtual int Decode(const uint8_t* encoded,
                     size_t encoded_len,
                     int16_t* decoded,
                     size_t max_decoded_samples,
                     SpeechType* speech_type) = 0;

  // The forward-error-correction copy of the packet before |encoded|, when
  // it carries one; -1 otherwise.
  virtual int DecodeRedundant(const uint8_t* encoded,
                              size_t encoded_len,
                              int16_t* decoded,
                              size_t max_decoded_samples,
                              SpeechType* speech_type);
  virtual bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const;

  // Concealment of |samples_per_channel| lost samples; returns the samples
  // written (all channels), 0 when the codec cannot conceal.
  virtual int DecodePlc(size_t samples_per_channel,
                        int16_t* decoded,
                        size_t max_decoded_samples);

  // Samples per channel in |encoded|, or -1.
  virtual int PacketDuration(const uint8_t* encoded, size_t encoded_len) const;

  virtual void Reset() = 0;
  virtual int SampleRateHz() const = 0;
  virtual size_t Channels() const = 0;
};

}  // namespace webrtc

#endif  // API_AUDIO_CODECS_AUDIO_DECODER_H_
