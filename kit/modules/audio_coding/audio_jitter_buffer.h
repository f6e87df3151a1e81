#ifndef MODULES_AUDIO_CODING_AUDIO_JITTER_BUFFER_H_
#define MODULES_AUDIO_CODING_AUDIO_JITTER_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "absl/types/optional.h"
#include "api/array_view.h"
#include "api/audio_codecs/audio_decoder.h"

namespace webrtc {

// The receive buffer of one audio stream: packets in by RTP timestamp, 10 ms
// blocks out. RED payloads (RFC 2198) are split here, and their redundant
// block stands in for a lost primary; Opus in-band FEC does the same; what
// is still missing is concealed by the decoder. Bounded in packets and in
// delay: a stalled or flooding sender never grows it without limit. Not
// thread-safe; the playout side owns it.
class AudioJitterBuffer {
 public:
  struct Config {
    int payload_type = 111;
    // -1: no RED.
    int red_payload_type = -1;
    int sample_rate_hz = 48000;
    // Playout starts once this much audio waits.
    int start_delay_ms = 40;
    // Audio beyond this is dropped from the front.
    int max_delay_ms = 1000;
    size_t max_packets = 200;
    // Concealment beyond this turns into silence until packets come again.
    int max_concealment_ms = 200;
  };

  struct Stats {
    int64_t packets_received = 0;
    // Wrong payload type, malformed RED, undecodable, late or duplicate.
    int64_t packets_discarded = 0;
    int64_t redundant_blocks_used = 0;
    int64_t fec_blocks_used = 0;
    int64_t total_samples_received = 0;
    int64_t concealed_samples = 0;
    int64_t silent_concealed_samples = 0;
    // Sum over emitted samples of their time in the buffer.
    double jitter_buffer_delay_seconds = 0;
    int64_t jitter_buffer_emitted_count = 0;
    int current_delay_ms = 0;
    size_t packets_buffered = 0;
  };

  AudioJitterBuffer(std::unique_ptr<AudioDecoder> decoder,
                    const Config& config);
  ~AudioJitterBuffer();

  // False when the packet is dropped.
  bool InsertPacket(uint32_t timestamp,
                    int payload_type,
                    rtc::ArrayView<const uint8_t> payload);

  // Fills |out| with 10 ms of interleaved samples (channels() of them per
  // frame). |*muted| is set when the block is silence because nothing was
  // received.
  void GetAudio(int16_t* out, bool* muted);

  size_t channels() const;
  size_t samples_per_block() const;
  Stats stats() const;

 private:
  struct Packet {
    std::vector<uint8_t> payload;
    // A redundant block; a primary for the same timestamp replaces it.
    bool redundant = false;
  };

  bool InsertBlock(int64_t timestamp,
                   rtc::ArrayView<const uint8_t> payload,
                   bool redundant);
  bool SplitRed(uint32_t timestamp, rtc::ArrayView<const uint8_t> payload);
  int64_t Unwrap(uint32_t timestamp);
  void EnforceLimits();
  int BufferedMs() const;
  // Decodes or conceals until at least one block is ready.
  void FillDecoded();
  void Conceal(size_t samples_per_channel);

  const std::unique_ptr<AudioDecoder> decoder_;
  const Config config_;
  std::map<int64_t, Packet> packets_;
  std::deque<int16_t> decoded_;
  std::vector<int16_t> scratch_;
  absl::optional<int64_t> last_timestamp_;
  absl::optional<int64_t> next_timestamp_;
  bool playing_ = false;
  int64_t concealed_in_a_row_ = 0;
  int last_packet_duration_ = 960;
  Stats stats_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_AUDIO_JITTER_BUFFER_H_
