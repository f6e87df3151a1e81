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
//
// Playout follows the packets, not a fixed grid: a gap of any length (loss,
// Opus DTX, a first packet stamped off the frame grid) is concealed exactly
// up to the next packet, and a packet overlapping what was played has its
// head cut. RTP timestamps may jump (RFC 3550 5.1): a packet that would wait
// far longer than packets usually do is a jump ahead and playout moves to
// it; packets that keep arriving behind the playout point are a jump back
// and playout moves back to them once nothing else is left to play.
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
    // Runs of concealment after decoded audio.
    int64_t concealment_events = 0;
    // Times playout moved to a timestamp out of its sequence.
    int64_t timestamp_jumps = 0;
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
    // Samples per channel.
    int duration = 0;
    // The playout clock when it arrived.
    int64_t arrival = 0;
  };
  using PacketMap = std::map<int64_t, Packet>;

  bool InsertBlock(int64_t timestamp,
                   rtc::ArrayView<const uint8_t> payload,
                   bool redundant);
  bool SplitRed(uint32_t timestamp, rtc::ArrayView<const uint8_t> payload);
  int64_t Unwrap(uint32_t timestamp);
  void KeepBehind(int64_t timestamp, Packet packet);
  void DiscardBehind();
  void EnforceLimits();
  int BufferedMs() const;
  int64_t decoded_per_channel() const;
  int64_t MsToSamples(int ms) const;
  // Decodes or conceals until at least one block is ready.
  void FillDecoded();
  void DropPlayedPackets();
  // Decodes the packet under the playout point, if any.
  bool DecodeCurrent();
  bool IsJumpAhead(const Packet& packet, int64_t gap) const;
  bool ReanchorBehind();
  bool DecodeFec(PacketMap::iterator next);
  void Reanchor(int64_t timestamp);
  void Conceal(size_t samples_per_channel);
  void AppendDecoded(size_t skip, int written);

  const std::unique_ptr<AudioDecoder> decoder_;
  const Config config_;
  PacketMap packets_;
  // Primaries that arrived behind the playout point since the last packet
  // in time: late ones, or the start of a jump back.
  PacketMap behind_;
  std::deque<int16_t> decoded_;
  std::vector<int16_t> scratch_;
  absl::optional<int64_t> last_timestamp_;
  absl::optional<int64_t> next_timestamp_;
  bool playing_ = false;
  int64_t concealed_in_a_row_ = 0;
  int last_packet_duration_ = 960;
  // Samples per channel handed out so far: the clock packets arrive by.
  int64_t playout_clock_ = 0;
  // How long packets played in sequence waited, smoothed.
  int64_t usual_wait_ = 0;
  Stats stats_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_AUDIO_JITTER_BUFFER_H_
