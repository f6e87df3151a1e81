#include "api/audio_codecs/audio_decoder.h"

namespace webrtc {

int AudioDecoder::DecodeRedundant(const uint8_t* encoded,
                                  size_t encoded_len,
                                  int16_t* decoded,
                                  size_t max_decoded_samples,
                                  SpeechType* speech_type) {
  return -1;
}

bool AudioDecoder::PacketHasFec(const uint8_t* encoded,
                                size_t encoded_len) const {
  return false;
}

int AudioDecoder::DecodePlc(size_t samples_per_channel,
                            int16_t* decoded,
                            size_t max_decoded_samples) {
  return 0;
}

int AudioDecoder::PacketDuration(const uint8_t* encoded,
                                 size_t encoded_len) const {
  return -1;
}

}  // namespace webrtc
