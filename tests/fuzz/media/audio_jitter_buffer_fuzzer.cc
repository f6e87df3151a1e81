#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "modules/audio_coding/audio_jitter_buffer.h"

// Packets a peer could send, as Opus or as RED, with playout pulled in
// between: parsing, decoding and concealment must never misbehave.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::AudioJitterBuffer::Config config;
  config.payload_type = 111;
  config.red_payload_type = 63;
  webrtc::AudioJitterBuffer buffer(
      webrtc::CreateBuiltinAudioDecoderFactory()->MakeAudioDecoder(
          webrtc::SdpAudioFormat("opus", 48000, 2, {{"stereo", "1"}})),
      config);
  std::vector<int16_t> out(480 * 2);
  size_t position = 0;
  uint32_t timestamp = 0;
  // Each record: flags byte, timestamp step byte, length byte, payload.
  while (size - position >= 3) {
    const uint8_t flags = data[position];
    timestamp += data[position + 1] * 120u;
    const size_t length = data[position + 2];
    position += 3;
    const size_t available = std::min(length, size - position);
    buffer.InsertPacket(
        timestamp, (flags & 1) ? 63 : 111,
        rtc::ArrayView<const uint8_t>(data + position, available));
    position += available;
    for (int i = 0; i < (flags >> 5); ++i) {
      bool muted = false;
      buffer.GetAudio(out.data(), &muted);
    }
  }
  return 0;
}
